#pragma once

#include <string>
#include <string_view>

// A fresh temporary directory for one test, removed with everything in it on destruction.
class TestDirectory
{
public:
    TestDirectory();
    ~TestDirectory();
    TestDirectory(const TestDirectory &) = delete;
    TestDirectory &operator=(const TestDirectory &) = delete;

    const std::string &Path() const { return path_; }
    // Writes `bytes` to the file `name` inside the directory and returns its full path.
    std::string Write(const std::string &name, std::string_view bytes) const;

private:
    std::string path_;
};

// The whole content of the file at `path`.
std::string ReadWholeFile(const std::string &path);
