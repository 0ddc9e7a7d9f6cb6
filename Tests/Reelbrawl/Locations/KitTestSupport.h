#pragma once

#include <string>
#include <utility>
#include <vector>

// A content folder of the test's own (RBL_CONTENT_DIR) holding the kit files given, for as long
// as the object lives; the kits read once per process are forgotten on entry and on exit, so the
// next reader reads the folder in force.
class FKitContentFolder
{
public:
    // Files as (path under the content folder, text).
    FKitContentFolder();
    explicit FKitContentFolder(const std::vector<std::pair<std::string, std::string>>& Files);
    ~FKitContentFolder();
    FKitContentFolder(const FKitContentFolder&) = delete;
    FKitContentFolder& operator=(const FKitContentFolder&) = delete;

    const std::string& GetPath() const { return Dir; }

private:
    std::string Dir;
    bool bHadOld = false;
    std::string Old;
};

// Forgets every kit read once per process.
void RBLForgetLocationKits();
