// The page's own model and format modules, run in JavaScriptCore: one engine
// holds the bundled core script, and calls into it with texts and gets texts.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvio::cli {

struct CoreAnswer {
  bool ok = false;
  std::string text;   // what the function returned, as text, when ok
  std::string error;  // the message of what it threw, when not
};

// A function of the native side that the script may call with text
// arguments: it answers a text (what the script gets back as a string).
using HostFunction = std::function<std::string(const std::vector<std::string>&)>;

// How long the engine will run: one command's work, or a server's life.
enum class EngineRun { once, long_lived };

class CoreEngine {
 public:
  // Creates the engine and runs a script in it that defines `tarvioCore`.
  CoreEngine(std::string_view script, EngineRun run);
  ~CoreEngine();
  CoreEngine(const CoreEngine&) = delete;
  CoreEngine& operator=(const CoreEngine&) = delete;

  // False when the core script could not run; start_error() then says why.
  bool ready() const;
  const std::string& start_error() const;

  // Makes `fn` a global function of the script named `name`; its arguments
  // arrive as texts (each converted with ToString). A C++ exception thrown
  // by `fn` reaches the script as an Error with its message.
  void define(const char* name, HostFunction fn);

  // Calls tarvioCore[fn](args...) with text arguments.
  CoreAnswer call(const char* fn, std::initializer_list<std::string_view> args);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bundled scripts (generated at build time): the reader, writer, brief
// and check; the agents' design tools; and the canvas's drawing as SVG.
std::string_view core_script();
std::string_view agent_script();
std::string_view picture_script();

}  // namespace tarvio::cli
