/*
 * Keeps one fixed version record and renders it as major.minor.patch-changelist, with +branch
 * appended when the branch is not empty.
 */
#include "World/EngineVersion.h"

const FEngineVersion& FEngineVersion::Current()
{
    static const FEngineVersion Version{1, 0, 0, 0, "Reelbrawl"};
    return Version;
}

std::string FEngineVersion::ToString() const
{
    std::string Text = std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch) + "-" +
                       std::to_string(Changelist);
    if (!Branch.empty())
    {
        Text += "+" + Branch;
    }
    return Text;
}
