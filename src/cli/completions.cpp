// The three completion scripts. Each completes the commands, each command's
// options, the values of the options from their kinds (hash, cipher, mode and
// format names from the registries; files for paths) and files for operands.
#include "cli/completions.h"

#include "cli/command_table.h"

namespace norvane::cli {
namespace {

const char* const kHeader = "generated from norvane-cli's table of commands; do not edit";

std::string Joined(const std::vector<std::string>& words, const std::string& separator = " ") {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : separator) + word;
    return joined;
}

// The first sentence of a help text, without the characters the scripts quote or bracket.
std::string Summary(const std::string& help) {
    std::string summary = help.substr(0, help.find(". "));
    if (!summary.empty() && summary.back() == '.') summary.pop_back();
    for (char& c : summary)
        if (c == '\'' || c == '"' || c == '[' || c == ']' || c == '\\' || c == '`' || c == '$') c = ' ';
    return summary;
}

std::vector<std::string> OptionWords(const TOptionEntry& option) {
    std::vector<std::string> words;
    if (option.shortName) words.push_back(std::string("-") + option.shortName);
    words.push_back(std::string("--") + option.longName);
    return words;
}

// Every option of a command, its own and the common ones.
std::vector<TOptionEntry> AllOptions(const TCommand& command) {
    std::vector<TOptionEntry> options = command.options;
    options.insert(options.end(), CommonOptions().Entries().begin(), CommonOptions().Entries().end());
    return options;
}

bool CompletesFiles(TValueKind kind) {
    return kind == TValueKind::Path || kind == TValueKind::Directory;
}

std::string CommandNames() {
    std::vector<std::string> names;
    for (const TCommand& command : Commands())
        names.emplace_back(command.name);
    return Joined(names);
}

// --- bash ----------------------------------------------------------------------

std::string BashValueCase(const TCommand& command) {
    std::string cases;
    for (const TOptionEntry& option : command.options) {
        if (option.value == TValueKind::Flag) continue;
        const std::string pattern = Joined(OptionWords(option), "|");
        if (CompletesFiles(option.value))
            cases += "                " + pattern + ") compopt -o default 2>/dev/null; return ;;\n";
        else if (ValueNames(option.value).empty())
            cases += "                " + pattern + ") return ;;\n";
        else
            cases += "                " + pattern + ") COMPREPLY=($(compgen -W '" + Joined(ValueNames(option.value)) +
                     "' -- \"$cur\")); return ;;\n";
    }
    return cases;
}

}  // namespace

std::string BashCompletion() {
    std::string script = std::string("# bash completion for norvane-cli, ") + kHeader + R"(.
_norvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    # "--opt=value" arrives as "--opt", "=", "value".
    if [[ $cur == = ]]; then prev=${COMP_WORDS[COMP_CWORD-1]}; cur=
    elif [[ $prev == = && COMP_CWORD -ge 2 ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || { command=${COMP_WORDS[i]}; break; }
    done
    COMPREPLY=()
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W ')" +
                         CommandNames() + R"( -h --help -V --version' -- "$cur"))
        return
    fi
    case $command in
)";
    for (const TCommand& command : Commands()) {
        std::vector<std::string> words;
        for (const TOptionEntry& option : AllOptions(command))
            for (const std::string& word : OptionWords(option))
                words.push_back(word);
        script += std::string("        ") + command.name + ")\n";
        script += "            case $prev in\n" + BashValueCase(command) + "            esac\n";
        const std::string options = "COMPREPLY=($(compgen -W '" + Joined(words) + "' -- \"$cur\"))";
        if (command.operands.empty())
            script += "            " + options + "\n            ;;\n";
        else
            script += "            if [[ $cur == -* ]]; then " + options +
                      "\n            else compopt -o default 2>/dev/null\n            fi\n            ;;\n";
    }
    script += R"(    esac
}
complete -F _norvane_cli norvane-cli
)";
    return script;
}

namespace {

// --- zsh -----------------------------------------------------------------------

std::string ZshAction(TValueKind kind, const char* valueName) {
    if (CompletesFiles(kind)) return std::string(":") + valueName + ":_files";
    if (ValueNames(kind).empty()) return std::string(":") + valueName + ": ";
    return std::string(":") + valueName + ":(" + Joined(ValueNames(kind)) + ")";
}

// One _arguments entry per option, with the options it excludes.
std::string ZshOptionSpecs(const TCommand& command) {
    std::string entries;
    // The command's own come first: an exclusive pair's places are theirs here too.
    const std::vector<TOptionEntry> options = AllOptions(command);
    for (std::size_t at = 0; at < options.size(); ++at) {
        const TOptionEntry& option = options[at];
        std::vector<std::string> excluded = OptionWords(option);
        for (const auto& [first, second] : command.exclusive) {
            const TOptionEntry* other = at == first    ? &command.options[second]
                                        : at == second ? &command.options[first]
                                                       : nullptr;
            if (other)
                for (const std::string& word : OptionWords(*other))
                    excluded.push_back(word);
        }
        const bool value = option.value != TValueKind::Flag;
        std::vector<std::string> forms;
        if (option.shortName) forms.push_back(std::string("-") + option.shortName + (value ? "+" : ""));
        forms.push_back(std::string("--") + option.longName + (value ? "=" : ""));
        std::string help = "[";
        help.append(Summary(option.help)).append("]").append(value ? ZshAction(option.value, option.valueName) : "");
        std::string exclusion = "(";
        exclusion.append(option.longName == std::string("help") ? "- *" : Joined(excluded)).append(")");
        if (forms.size() == 1)
            entries += "            '" + exclusion + forms[0] + help + "' \\\n";
        else
            entries += "            '" + exclusion + "'{" + Joined(forms, ",") + "}'" + help + "' \\\n";
    }
    for (const TOperandEntry& operand : command.operands)
        entries += std::string("            '") + (operand.many ? "*" : "1") + ":" + operand.name + ":_files' \\\n";
    return entries;
}

}  // namespace

std::string ZshCompletion() {
    std::string script = std::string("#compdef norvane-cli\n# zsh completion for norvane-cli, ") + kHeader + R"(.

local curcontext=$curcontext state line
local -a commands
commands=(
)";
    for (const TCommand& command : Commands())
        script += std::string("    '") + command.name + ":" + Summary(command.summary) + "'\n";
    script += R"()
_arguments -C \
    '(- *)'{-h,--help}'[Show this help and exit]' \
    '(- *)'{-V,--version}'[Show the version and exit]' \
    '1:command:->command' \
    '*::argument:->argument'
case $state in
    command)
        _describe -t commands 'norvane-cli command' commands
        ;;
    argument)
        case $line[1] in
)";
    for (const TCommand& command : Commands())
        script += std::string("        ") + command.name + ")\n            _arguments \\\n" + ZshOptionSpecs(command) +
                  "            ;;\n";
    script += "        esac\n        ;;\nesac\n";
    return script;
}

std::string FishCompletion() {
    std::string script = std::string("# fish completion for norvane-cli, ") + kHeader + ".\n";
    script += "complete -c norvane-cli -f\n";
    for (const TOptionEntry& option : ToolOptions().Entries())
        script += std::string("complete -c norvane-cli -n __fish_use_subcommand -s ") + option.shortName + " -l " +
                  option.longName + " -d '" + Summary(option.help) + "'\n";
    for (const TCommand& command : Commands())
        script += std::string("complete -c norvane-cli -n __fish_use_subcommand -a ") + command.name + " -d '" +
                  Summary(command.summary) + "'\n";
    for (const TCommand& command : Commands()) {
        const std::string when =
            std::string("complete -c norvane-cli -n '__fish_seen_subcommand_from ") + command.name + "'";
        for (const TOptionEntry& option : AllOptions(command)) {
            std::string line = when;
            if (option.shortName) line += std::string(" -s ") + option.shortName;
            line += std::string(" -l ") + option.longName;
            if (CompletesFiles(option.value))
                line += " -r -F";
            else if (option.value != TValueKind::Flag)
                line += " -x -a '" + Joined(ValueNames(option.value)) + "'";
            script += line + " -d '" + Summary(option.help) + "'\n";
        }
        if (!command.operands.empty()) script += when + " -F\n";
    }
    return script;
}

}  // namespace norvane::cli
