// JavaScriptCore through its C API: a global context, the core script
// evaluated once, and calls that pass texts as engine strings.
#include "cli/core_engine.h"

#include <JavaScriptCore/JavaScript.h>
#if !defined(__APPLE__)
#include <jsc/jsc.h>  // jsc_options_set_boolean: WebKitGTK's engine options
#endif

#include <list>
#include <stdexcept>
#include <vector>

#include "cli/utf16.h"

namespace tarvio::cli {
namespace {

// WHY: texts cross as UTF-16 units with a length, never as C strings, so a
// NUL character inside a design cannot cut it short.
JSStringRef make_string(std::string_view utf8) {
  const std::u16string units = utf8_to_utf16(utf8);
  static_assert(sizeof(JSChar) == sizeof(char16_t));
  return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size());
}

std::string to_utf8(JSStringRef s) {
  return utf16_to_utf8(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(s)), JSStringGetLength(s));
}

// The value as text (ToString); empty when even that throws.
std::string value_text(JSContextRef ctx, JSValueRef value) {
  JSValueRef exc = nullptr;
  JSStringRef s = JSValueToStringCopy(ctx, value, &exc);
  if (s == nullptr) return {};
  std::string out = to_utf8(s);
  JSStringRelease(s);
  return out;
}

JSValueRef property(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef* exc) {
  JSStringRef key = JSStringCreateWithUTF8CString(name);
  JSValueRef value = JSObjectGetProperty(ctx, object, key, exc);
  JSStringRelease(key);
  return value;
}

// The message of a thrown value: an Error's message, else the value as text.
std::string thrown_text(JSContextRef ctx, JSValueRef thrown) {
  if (JSValueIsObject(ctx, thrown)) {
    JSValueRef exc = nullptr;
    JSValueRef message = property(ctx, JSValueToObject(ctx, thrown, &exc), "message", &exc);
    if (exc == nullptr && message != nullptr && JSValueIsString(ctx, message)) return value_text(ctx, message);
  }
  return value_text(ctx, thrown);
}

// The call of a host function: its arguments as texts, its answer as a
// string, an exception as an Error.
JSValueRef call_host(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t argc, const JSValueRef argv[],
                     JSValueRef* exception) {
  const auto* fn = static_cast<const HostFunction*>(JSObjectGetPrivate(function));
  std::vector<std::string> args;
  args.reserve(argc);
  for (size_t i = 0; i < argc; ++i) args.push_back(value_text(ctx, argv[i]));
  try {
    JSStringRef s = make_string((*fn)(args));
    JSValueRef out = JSValueMakeString(ctx, s);
    JSStringRelease(s);
    return out;
  } catch (const std::exception& err) {
    JSStringRef s = make_string(err.what());
    JSValueRef message = JSValueMakeString(ctx, s);
    JSStringRelease(s);
    *exception = JSObjectMakeError(ctx, 1, &message, nullptr);
    return JSValueMakeUndefined(ctx);
  }
}

}  // namespace

struct CoreEngine::Impl {
  JSGlobalContextRef ctx = nullptr;
  JSObjectRef core = nullptr;
  std::string start_error;
  JSClassRef host_class = nullptr;
  // WHY: a list, so the functions stay where the engine's objects point.
  std::list<HostFunction> hosts;
};

CoreEngine::CoreEngine(std::string_view script, EngineRun run) : impl_(std::make_unique<Impl>()) {
#if !defined(__APPLE__)
  // WHY: one command's work is over before the optimising compilers pay
  // back what they cost (a check of a large design takes about a third
  // less without them); a server keeps them for its many calls.
  // ASSUMES: this is the process's first use of the engine, as the option
  // must be set before any.
  if (run == EngineRun::once) jsc_options_set_boolean(JSC_OPTIONS_USE_DFG, FALSE);
#else
  (void)run;
#endif
  impl_->ctx = JSGlobalContextCreate(nullptr);
  JSContextRef ctx = impl_->ctx;
  JSStringRef source = make_string(script);
  JSStringRef url = JSStringCreateWithUTF8CString("tarvio-script.js");
  JSValueRef exc = nullptr;
  JSEvaluateScript(ctx, source, nullptr, url, 1, &exc);
  JSStringRelease(url);
  JSStringRelease(source);
  if (exc != nullptr) {
    impl_->start_error = "the core script failed: " + thrown_text(ctx, exc);
    return;
  }
  JSValueRef core = property(ctx, JSContextGetGlobalObject(ctx), "tarvioCore", &exc);
  if (exc != nullptr || core == nullptr || !JSValueIsObject(ctx, core)) {
    impl_->start_error = "the core script defines no tarvioCore";
    return;
  }
  impl_->core = JSValueToObject(ctx, core, &exc);
  // WHY: the object lives in a global property, but protecting it says
  // plainly that the engine keeps it between calls.
  JSValueProtect(ctx, impl_->core);
}

CoreEngine::~CoreEngine() {
  if (impl_->core != nullptr) JSValueUnprotect(impl_->ctx, impl_->core);
  JSGlobalContextRelease(impl_->ctx);
  if (impl_->host_class != nullptr) JSClassRelease(impl_->host_class);
}

void CoreEngine::define(const char* name, HostFunction fn) {
  if (impl_->host_class == nullptr) {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "HostFunction";
    def.callAsFunction = call_host;
    impl_->host_class = JSClassCreate(&def);
  }
  HostFunction& kept = impl_->hosts.emplace_back(std::move(fn));
  JSContextRef ctx = impl_->ctx;
  JSObjectRef object = JSObjectMake(ctx, impl_->host_class, &kept);
  JSStringRef key = JSStringCreateWithUTF8CString(name);
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), key, object, kJSPropertyAttributeNone, nullptr);
  JSStringRelease(key);
}

bool CoreEngine::ready() const { return impl_->core != nullptr; }

const std::string& CoreEngine::start_error() const { return impl_->start_error; }

CoreAnswer CoreEngine::call(const char* fn, std::initializer_list<std::string_view> args) {
  CoreAnswer answer;
  if (!ready()) {
    answer.error = impl_->start_error;
    return answer;
  }
  JSContextRef ctx = impl_->ctx;
  JSValueRef exc = nullptr;
  JSValueRef fn_value = property(ctx, impl_->core, fn, &exc);
  if (exc != nullptr || fn_value == nullptr || !JSValueIsObject(ctx, fn_value)) {
    answer.error = std::string("the core has no function ") + fn;
    return answer;
  }
  JSObjectRef function = JSValueToObject(ctx, fn_value, &exc);
  if (!JSObjectIsFunction(ctx, function)) {
    answer.error = std::string("the core has no function ") + fn;
    return answer;
  }
  std::vector<JSValueRef> values;
  values.reserve(args.size());
  for (std::string_view arg : args) {
    JSStringRef s = make_string(arg);
    values.push_back(JSValueMakeString(ctx, s));
    JSStringRelease(s);
  }
  JSValueRef result = JSObjectCallAsFunction(ctx, function, impl_->core, values.size(), values.data(), &exc);
  if (exc != nullptr) {
    answer.error = thrown_text(ctx, exc);
    return answer;
  }
  answer.ok = true;
  answer.text = value_text(ctx, result);
  return answer;
}

}  // namespace tarvio::cli
