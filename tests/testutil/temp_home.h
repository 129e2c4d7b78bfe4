// A temporary data folder for one test, published as BOURSELLE_HOME while it lives.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class TempHome {
public:
    TempHome()
    {
        // The value is copied into old_ because the setenv below may invalidate the pointer getenv
        // returned.
        const char* old = std::getenv("BOURSELLE_HOME");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        ::setenv("BOURSELLE_HOME", path().c_str(), 1);
    }
    ~TempHome()
    {
        // Runs before dir_ is destroyed, so the variable stops naming the folder before it is
        // removed. Nested homes must end in reverse order to restore the right value.
        if (hadOld_)
            ::setenv("BOURSELLE_HOME", old_.c_str(), 1);
        else
            ::unsetenv("BOURSELLE_HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The folder, ending with "/".
    std::string path() const { return dir_.path().toStdString() + "/"; }
    std::string file(const std::string& name) const { return path() + name; }

private:
    QTemporaryDir dir_;
    std::string old_;
    // Tells a variable that was unset from one set to an empty text, which old_ alone cannot.
    bool hadOld_ = false;
};

// A file that cannot be opened reads as "", just like an empty one.
inline std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
