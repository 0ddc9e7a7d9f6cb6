/*
 * Round-trips a camera record through a byte vector, pinning its size at 129 bytes when the last
 * argument is 5 and 88 when it is 4, and the shot kinds that survive.
 */
#include "Takes/RBLTakeArchive.h"
#include "Takes/RBLTakeRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(TakeRecords, AShotKindOutsideTheTableReadsAsNone)
{
    // 8 is the last kind kept on reading; 9, 12 and 255 come back as 0.
    for (const uint8_t Kind : {uint8_t(8), uint8_t(9), uint8_t(12), uint8_t(255)})
    {
        FRBLCameraSetup Setup;
        Setup.ShotKind = Kind;
        std::vector<uint8_t> Bytes;
        FRBLTakeArchive A(Bytes);
        RBLSerializeCameraRecord(A, Setup, 5);
        EXPECT_EQ(Bytes.size(), 129u);
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        FRBLCameraSetup Read;
        RBLSerializeCameraRecord(Reader, Read, 5);
        EXPECT_EQ(Read.ShotKind, Kind <= 8 ? Kind : 0) << int(Kind);
    }
    // The older record without shot, rig, follow value and motion values.
    FRBLCameraSetup Setup;
    std::vector<uint8_t> Bytes;
    FRBLTakeArchive A(Bytes);
    RBLSerializeCameraRecord(A, Setup, 4);
    EXPECT_EQ(Bytes.size(), 88u);
}
