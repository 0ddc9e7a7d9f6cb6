/*
 * Passes path and text straight to FFileUtil and returns its result.
 */
#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/FileUtil.h"

bool RBLSaveStringAtomic(const std::string& Path, std::string_view Text)
{
    return FFileUtil::SaveStringAtomic(Path, Text);
}
