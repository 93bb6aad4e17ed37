// The entry of each design command; argv[0] is the command's name.
#pragma once

namespace tarvio::cli {

int check_main(int argc, char** argv);
int brief_main(int argc, char** argv);
int fmt_main(int argc, char** argv);
int export_main(int argc, char** argv);
int diff_main(int argc, char** argv);
int merge_main(int argc, char** argv);
int mcp_main(int argc, char** argv);

}  // namespace tarvio::cli
