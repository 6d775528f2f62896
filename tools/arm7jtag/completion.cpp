#include "tools/arm7jtag/completion.h"

#include <memory>
#include <vector>

#include "tools/arm7jtag/steps.h"

namespace cli {

namespace {

struct Options {
    std::string flags;   // options without a value
    std::string valued;  // options that take one
};

Options Collect(const CLI::App& app) {
    Options o;
    for (const CLI::Option* opt : app.get_options()) {
        if (opt->get_positional()) continue;
        for (const std::string& name : opt->get_lnames()) {
            if (name == "help") continue;
            std::string& list = opt->get_expected_max() == 0 ? o.flags : o.valued;
            list += (list.empty() ? "--" : " --") + name;
        }
    }
    return o;
}

// Words a value of these options is taken from.
constexpr const char* kValueWords[][2] = {
    {"--lpt", "lpt1 lpt2 lpt3"},
    {"--port", "lpt1 lpt2 lpt3"},  // the old spelling of --lpt
    {"--dcc", "raw debugmsgs"},
};
// Options whose value is a file, or a folder.
constexpr const char* kFileOptions = "--library|--symbols";
constexpr const char* kFolderOptions = "--config|--semihosting-root";

}  // namespace

std::string BashCompletion(const CLI::App& globals) {
    const Options g = Collect(globals);
    std::string s;
    s += "# bash completion for arm7jtag (written by arm7jtag --bash-completion)\n";
    s += "_arm7jtag() {\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    s += "    local subcommands=\"";
    for (const Subcommand& c : Subcommands()) s += std::string(c.name) + " ";
    s += "\"\n";
    s += "    local sub= flags=\"" + g.flags + "\" valued=\"" + g.valued + "\" files=\n";
    s += "    local i\n";
    s += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    s += "        case \" $subcommands \" in *\" ${COMP_WORDS[i]} \"*) sub=${COMP_WORDS[i]} ;; esac\n";
    s += "    done\n";
    s += "    case $sub in\n";
    for (const Subcommand& c : Subcommands()) {
        CLI::App app;
        (void)c.declare(app);  // only the declared options are wanted here, not the step
        const Options o = Collect(app);
        const bool takesFile = std::string(c.synopsis).find("FILE") != std::string::npos;
        s += std::string("        ") + c.name + ") flags=\"" + o.flags + "\" valued=\"" + o.valued + "\"" +
             (takesFile ? " files=1" : "") + " ;;\n";
    }
    s += "    esac\n";
    s += "    case $prev in\n";
    for (const auto& v : kValueWords)
        s += std::string("        ") + v[0] + ") COMPREPLY=($(compgen -W \"" + v[1] + "\" -- \"$cur\")); return ;;\n";
    s += std::string("        ") + kFileOptions + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    s += std::string("        ") + kFolderOptions + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    s += "    esac\n";
    s += "    case \" $valued \" in *\" $prev \"*) return ;; esac\n";
    s += "    if [[ $cur == -* ]]; then\n";
    s += "        COMPREPLY=($(compgen -W \"$flags $valued\" -- \"$cur\"))\n";
    s += "    else\n";
    s += "        COMPREPLY=($(compgen -W \"$subcommands\" -- \"$cur\"))\n";
    s += "        [ -n \"$files\" ] && COMPREPLY+=($(compgen -f -- \"$cur\"))\n";
    s += "    fi\n";
    s += "}\n";
    s += "complete -F _arm7jtag arm7jtag\n";
    return s;
}

}  // namespace cli
