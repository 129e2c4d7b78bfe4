/*
 * Sorts the words of a command line once, in the constructor, into positional arguments and named
 * options, and then answers questions about them. Each answered option is marked as used and each
 * positional taken moves a cursor forward. finish() judges by these marks, so it belongs after the
 * last question. Wrong usage leaves as a UsageError.
 */
#include "args.h"

#include "base/messages.h"
#include "base/text.h"

void requireUtf8(const std::string& text, const std::string& what)
{
    if (!isValidUtf8(text))
        throw UsageError(formatMessage(kMsgCliNotUtf8, what));
}

Args::Args(const std::vector<std::string>& words, const std::set<std::string>& valueOptions)
{
    bool onlyPositional = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!onlyPositional && w == "--") {
            // The first bare "--" is dropped and turns every later word into a positional, even
            // one that starts with dashes.
            onlyPositional = true;
        } else if (!onlyPositional && w.size() > 2 && w.rfind("--", 0) == 0) {
            std::string name = w.substr(2);
            std::optional<std::string> value;
            auto eq = name.find('=');
            // The "=" form is split before valueOptions is consulted, so a flag written as
            // "--name=x" also gets a value here and flag() refuses it later. "--name=" stores an
            // empty value, which is not the same as none.
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (valueOptions.count(name)) {
                if (i + 1 >= words.size())
                    throw UsageError(formatMessage(kMsgCliOptionNeedsValue, name));
                // Takes the next word whatever it looks like, even "--other", and steps over it.
                value = words[++i];
            }
            options_.emplace_back(name, value);
        } else {
            // Words with a single dash, such as "-5", also end up here.
            positional_.push_back(w);
        }
    }
}

bool Args::flag(const std::string& name)
{
    for (const auto& [n, v] : options_) {
        if (n == name) {
            if (v)
                throw UsageError(formatMessage(kMsgCliOptionTakesNoValue, name));
            used_.insert(name);
            return true;
        }
    }
    return false;
}

std::optional<std::string> Args::option(const std::string& name)
{
    // When an option is repeated, the first value is returned; options() gives them all.
    for (const auto& [n, v] : options_) {
        if (n == name) {
            if (!v)
                throw UsageError(formatMessage(kMsgCliOptionNeedsValue, name));
            requireUtf8(*v, formatMessage(kMsgCliOptionName, name));
            used_.insert(name);
            return v;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Args::options(const std::string& name)
{
    std::vector<std::string> values;
    for (const auto& [n, v] : options_) {
        if (n == name) {
            if (!v)
                throw UsageError(formatMessage(kMsgCliOptionNeedsValue, name));
            requireUtf8(*v, formatMessage(kMsgCliOptionName, name));
            used_.insert(name);
            values.push_back(*v);
        }
    }
    return values;
}

std::string Args::positional(const std::string& what)
{
    std::string text = positionalPath(what);
    requireUtf8(text, what);
    return text;
}

std::string Args::positionalPath(const std::string& what)
{
    if (next_ >= positional_.size())
        throw UsageError(formatMessage(kMsgCliMissingArgument, what));
    return positional_[next_++];
}

std::vector<std::string> Args::rest()
{
    std::vector<std::string> out(positional_.begin() + static_cast<long>(next_), positional_.end());
    // Moves the cursor to the end, so that finish() does not report the words just handed out.
    next_ = positional_.size();
    return out;
}

void Args::finish() const
{
    for (const auto& [n, v] : options_)
        if (!used_.count(n))
            throw UsageError(formatMessage(kMsgCliUnknownOption, n));
    if (next_ < positional_.size())
        throw UsageError(formatMessage(kMsgCliUnexpectedArgument, positional_[next_]));
}
