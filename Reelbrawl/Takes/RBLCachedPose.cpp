/*
 * Writes a recorded pose into a poseable mesh, bone for bone or through CostumeBoneMap when the
 * mesh shown differs from the recorded one.
 */
#include "Takes/RBLCachedPose.h"

URBLCachedPose::URBLCachedPose() = default;

void URBLCachedPose::ApplyKeyPose(const std::vector<FTransform3f>& Bones, const std::vector<std::uint8_t>& Visibility)
{
    const size_t Count = static_cast<size_t>(std::max(GetNumBones(), 0));
    if (Count == 0)
    {
        return;
    }
    if (CostumeBoneMap.empty())
    {
        if (Bones.size() != Count)
        {
            return;
        }
        for (size_t Bone = 0; Bone < Count; ++Bone)
        {
            SetBoneTransformInComponentSpace(static_cast<int32_t>(Bone), Bones[Bone].ToTransform());
        }
        // Visibility of another length is ignored and the earlier states stay, though the pose is
        // still written.
        if (Visibility.size() == Count)
        {
            BoneVisibility = Visibility;
        }
    }
    else
    {
        if (CostumeBoneMap.size() != Count)
        {
            return;
        }
        // The whole map is checked before the first write, so a bad entry cannot leave a
        // half-written pose.
        for (const int32_t Source : CostumeBoneMap)
        {
            if (Source < 0 || static_cast<size_t>(Source) >= Bones.size())
            {
                return;
            }
        }
        for (size_t Bone = 0; Bone < Count; ++Bone)
        {
            // With a map of {2, 0}, bone 0 takes key bone 2 and bone 1 takes key bone 0.
            SetBoneTransformInComponentSpace(static_cast<int32_t>(Bone),
                                             Bones[static_cast<size_t>(CostumeBoneMap[Bone])].ToTransform());
        }
        if (!Visibility.empty() && Visibility.size() == Bones.size())
        {
            BoneVisibility.resize(Count);
            for (size_t Bone = 0; Bone < Count; ++Bone)
            {
                BoneVisibility[Bone] = Visibility[static_cast<size_t>(CostumeBoneMap[Bone])];
            }
        }
    }
    FinalizeBoneTransform();
}
