// The command line of bourselle-cli: positional arguments and "--name [value]" options.
#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A wrong command line; the companion prints the text and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A usage error naming `what` when `text` is not valid UTF-8.
void requireUtf8(const std::string& text, const std::string& what);

class Args {
public:
    // `valueOptions` are the options that take a value; every other "--name" is a flag.
    Args(const std::vector<std::string>& words, const std::set<std::string>& valueOptions);

    bool flag(const std::string& name);
    // The option's value; a usage error naming the option when it is not valid UTF-8.
    std::optional<std::string> option(const std::string& name);
    // Every value of an option given more than once, in the order given (UTF-8 checked).
    std::vector<std::string> options(const std::string& name);
    // The next positional argument; a usage error naming `what` when there is none or when it
    // is not valid UTF-8 (a text is never stored with its broken bytes replaced).
    std::string positional(const std::string& what);
    // The next positional argument naming a file: any bytes the file system allows.
    std::string positionalPath(const std::string& what);
    // Every positional argument not taken yet, as given (check texts with requireUtf8).
    std::vector<std::string> rest();
    // Fails on options or positional arguments that no one asked for.
    void finish() const;

private:
    std::vector<std::string> positional_;
    size_t next_ = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> options_;
    std::set<std::string> used_;
};
