#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it when the
// object goes out of scope.
#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + "/" + relative.
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }
    // Writes `contents` to Path()/relative, creating missing folders.
    void WriteFile(const std::string& relative, const std::string& contents = "x") const;

private:
    std::string m_path;
};
