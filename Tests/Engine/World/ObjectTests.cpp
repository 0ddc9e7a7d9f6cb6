// Names, the class registry, object ownership and the property table.
#include "Support/GameTestWorld.h"

#include "Core/Json.h"
#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/Name.h"
#include "World/Object.h"
#include "World/ProcessStatics.h"
#include "World/PropertyJson.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StrongObjectPtr.h"
#include "World/WeakObjectPtr.h"
#include "World/WorldModule.h"

#include <string>
#include <vector>

namespace
{
// The property table knows these values by name only after SetUp has registered them with
// RegisterEnum.
enum class EPropTestStyle : uint8_t
{
    Plate,
    Neon,
    Chalk,
};

// Carries one member for each value form the JSON tests feed in: plain numbers, text, names,
// vectors, colours, an enum, an object pointer, a soft path and two arrays.
class UPropTestObject : public UObject
{
public:
    using Super = UObject;
    // Ties each JSON name to a member pointer. SetPropertyValue and GetPropertyValue go by these
    // strings, so a member left out here is an unknown property to them.
    static void DeclareProperties(UClass& Class)
    {
        Class.AddProperty("bFlag", &UPropTestObject::bFlag);
        Class.AddProperty("Count", &UPropTestObject::Count);
        Class.AddProperty("Scale", &UPropTestObject::Scale);
        Class.AddProperty("Label", &UPropTestObject::Label);
        Class.AddProperty("Tag", &UPropTestObject::Tag);
        Class.AddProperty("Offset", &UPropTestObject::Offset);
        Class.AddProperty("Turn", &UPropTestObject::Turn);
        Class.AddProperty("Tint", &UPropTestObject::Tint);
        Class.AddProperty("Paint", &UPropTestObject::Paint);
        Class.AddProperty("Style", &UPropTestObject::Style);
        Class.AddProperty("Mesh", &UPropTestObject::Mesh);
        Class.AddProperty("Sound", &UPropTestObject::Sound);
        Class.AddProperty("Steps", &UPropTestObject::Steps);
        Class.AddProperty("Styles", &UPropTestObject::Styles);
    }
    bool bFlag = false;
    int32_t Count = 0;
    // Not zero, so that the class default object test can tell a constructed default from cleared
    // memory.
    float Scale = 1.f;
    std::string Label;
    FName Tag;
    FVector Offset = FVector::ZeroVector;
    FRotator Turn = FRotator(0.0, 0.0, 0.0);
    FLinearColor Tint = FLinearColor::White;
    FColor Paint = FColor::White;
    EPropTestStyle Style = EPropTestStyle::Plate;
    UStaticMesh* Mesh = nullptr;
    FSoftObjectPath Sound;
    std::vector<float> Steps;
    std::vector<EPropTestStyle> Styles;
};

// Declares only its own member. The JSON test sets the fourteen inherited properties on this class
// too, so lookup has to continue into the parent class.
class UPropTestChild : public UPropTestObject
{
public:
    using Super = UPropTestObject;
    static void DeclareProperties(UClass& Class) { Class.AddProperty("Extra", &UPropTestChild::Extra); }
    int32_t Extra = 0;
};

// Exists only to show that NewObject returns null for an actor class.
class APropTestActor : public AActor
{
public:
    using Super = AActor;
};

// An abstract base, a concrete child and a class without a default constructor.
class UAbstractTestShape : public UObject
{
public:
    using Super = UObject;
    virtual int32_t Corners() const = 0;
};

// The one class of the three that can be made: it overrides the pure virtual and has a default
// constructor.
class UTestTriangle : public UAbstractTestShape
{
public:
    using Super = UAbstractTestShape;
    int32_t Corners() const override { return 3; }
};

// Has no pure virtual, yet counts as abstract in the registry, because an object of it cannot be
// made without an argument.
class UTestNeedsArgument : public UObject
{
public:
    using Super = UObject;
    explicit UTestNeedsArgument(int32_t InValue) : Value(InValue) {}
    int32_t Value;
};

class FObjectTest : public ::testing::Test
{
protected:
    // The world module starts before the enum is registered. Without the enum names, "Neon" or
    // "EPropTestStyle::Plate" could not be turned into values.
    void SetUp() override
    {
        FWorldModule::Startup();
        RegisterEnum<EPropTestStyle>(
            "EPropTestStyle",
            {{"Plate", EPropTestStyle::Plate}, {"Neon", EPropTestStyle::Neon}, {"Chalk", EPropTestStyle::Chalk}});
    }
    // GoogleTest runs this even after a failed ASSERT has left the test body, so the process-wide
    // state does not reach the next test.
    void TearDown() override { FProcessStatics::ResetForTests(); }
};
} // namespace

TEST(Names, CompareWithoutCaseAndKeepTheFirstCasing)
{
    // The first spelling made in the process is the one kept, so the ToString check below needs
    // this line to run before any other casing of the same name.
    const FName A("RBL_Crew");
    const FName B("rbl_crew");
    EXPECT_EQ(A, B);
    EXPECT_EQ(B.ToString(), "RBL_Crew");
    EXPECT_TRUE(A == "RBL_CREW");
    EXPECT_TRUE(A != "RBL_HISM_Set");
    EXPECT_TRUE(FName("").IsNone());
    EXPECT_TRUE(FName("None").IsNone());
    EXPECT_EQ(NAME_None.ToString(), "None");
    // Find looks a name up without making it. The check holds only while no code in the process
    // makes a name of this text.
    EXPECT_TRUE(FName::Find("NeverMadeBeforeXYZ").IsNone());
    EXPECT_TRUE(FName("Apple").LexicalLess(FName("banana")));
}

TEST_F(FObjectTest, ClassRegistryFindsByNameAndKnowsTheChain)
{
    UClass* Actor = StaticClass<AStaticMeshActor>();
    // The registered name drops the C++ prefix letter, while FindClass also accepts the prefixed
    // name, the script path and any casing.
    EXPECT_EQ(Actor->GetName(), "StaticMeshActor");
    EXPECT_EQ(FClassRegistry::FindClass("StaticMeshActor"), Actor);
    EXPECT_EQ(FClassRegistry::FindClass("/Script/Engine.StaticMeshActor"), Actor);
    EXPECT_EQ(FClassRegistry::FindClass("AStaticMeshActor"), Actor);
    EXPECT_EQ(FClassRegistry::FindClass("staticmeshactor"), Actor);
    EXPECT_EQ(FClassRegistry::FindClass("NoSuchClass"), nullptr);
    // A path with no class after a dot finds nothing, rather than falling back to its last part.
    EXPECT_EQ(FClassRegistry::FindClass("/Script/Engine"), nullptr);
    EXPECT_TRUE(Actor->IsChildOf(StaticClass<AActor>()));
    EXPECT_TRUE(Actor->IsChildOf<UObject>());
    EXPECT_FALSE(StaticClass<AActor>()->IsChildOf(Actor));
    EXPECT_EQ(Actor->GetSuperClass(), StaticClass<AActor>());
    EXPECT_TRUE(StaticClass<UObject>()->GetSuperClass() == nullptr);
    EXPECT_FALSE(StaticClass<UPropTestChild>()->IsAbstract());

    UPropTestChild* Child = NewObject<UPropTestChild>();
    EXPECT_TRUE(Child->IsA<UPropTestObject>());
    EXPECT_TRUE(Child->IsA(StaticClass<UPropTestObject>()));
    EXPECT_FALSE(Child->IsA(StaticClass<AActor>()));
    // The static_cast hides the real type from the compiler, so Cast has to decide from the class
    // of the object at run time.
    EXPECT_EQ(Cast<UPropTestObject>(static_cast<UObject*>(Child)), Child);
    EXPECT_EQ(Cast<AActor>(static_cast<UObject*>(Child)), nullptr);
    EXPECT_EQ(Cast<AActor>(static_cast<UObject*>(nullptr)), nullptr);
    // A child is not enough for ExactCast: the class must be UPropTestObject itself, so it yields
    // null where Cast above succeeded.
    EXPECT_EQ(ExactCast<UPropTestObject>(static_cast<UObject*>(Child)), nullptr);
    EXPECT_EQ(Child->GetClass(), StaticClass<UPropTestChild>());
}

TEST_F(FObjectTest, NewObjectNamesAndOwnership)
{
    UPropTestObject* Outer = NewObject<UPropTestObject>(nullptr, FName("Owner"));
    UPropTestObject* A = NewObject<UPropTestObject>(Outer, FName("Part"));
    // Asks for a name already taken under the same outer. The object is still made, with a number
    // added: "Part" becomes "Part_1".
    UPropTestObject* B = NewObject<UPropTestObject>(Outer, FName("Part"));
    UPropTestObject* C = NewObject<UPropTestObject>(Outer);
    EXPECT_EQ(A->GetName(), "Part");
    EXPECT_EQ(B->GetName(), "Part_1");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The number after the underscore is left open.
    EXPECT_EQ(C->GetName().rfind("PropTestObject_", 0), 0u);
    EXPECT_EQ(A->GetOuter(), Outer);
    EXPECT_EQ(A->GetPathName(), "Owner.Part");
    EXPECT_EQ(NewObject<APropTestActor>(), nullptr) << "actors are spawned, not made with NewObject";

    TWeakObjectPtr<UPropTestObject> WeakA(A);
    TWeakObjectPtr<UPropTestObject> WeakOuter(Outer);
    // Marking and freeing are two steps. From here IsValid is false, but GetEvenIfPendingKill
    // gives null only once the collection has freed the object.
    Outer->MarkAsGarbage();
    EXPECT_FALSE(WeakOuter.IsValid());
    EXPECT_TRUE(WeakA.IsValid()) << "only the outer was marked";
    CollectGarbage();
    EXPECT_EQ(WeakOuter.GetEvenIfPendingKill(), nullptr);
    EXPECT_EQ(WeakA.GetEvenIfPendingKill(), nullptr) << "owned objects go with their outer";
}

TEST_F(FObjectTest, AHeldObjectOutlivesItsOuterUntilItsLastHolderLetsGo)
{
    UPropTestObject* Outer = NewObject<UPropTestObject>(nullptr, FName("Maker"));
    UPropTestObject* Held = NewObject<UPropTestObject>(Outer, FName("Paint"));
    UPropTestObject* Loose = NewObject<UPropTestObject>(Outer, FName("Spare"));
    // The weak pointers watch without holding, so they can tell what was freed without changing
    // the outcome.
    const TWeakObjectPtr<UPropTestObject> WeakHeld(Held);
    const TWeakObjectPtr<UPropTestObject> WeakLoose(Loose);
    TStrongObjectPtr<UPropTestObject> First(Held);
    TStrongObjectPtr<UPropTestObject> Second;
    // Assigned from a raw pointer, Second becomes a holder of its own and does not depend on
    // First.
    Second = First.Get();
    {
        TStrongObjectPtr<UPropTestObject> Brief(Held);
        // Moving hands the hold over and leaves Brief empty. When both go at the end of the block,
        // that one hold is released once, and First and Second still keep the object.
        TStrongObjectPtr<UPropTestObject> Moved(std::move(Brief));
        EXPECT_EQ(Brief.Get(), nullptr);
    }
    Outer->MarkAsGarbage();
    CollectGarbage();
    EXPECT_EQ(WeakLoose.GetEvenIfPendingKill(), nullptr) << "an unheld object goes with its outer";
    // An ASSERT, because the next line reads through Held, which would dangle if the object had
    // been freed.
    ASSERT_TRUE(WeakHeld.IsValid());
    // With its old outer gone, the survivor is given the transient package as its outer, so
    // GetOuter never points at freed memory.
    EXPECT_EQ(Held->GetOuter(), GetTransientPackage());
    First = nullptr;
    CollectGarbage();
    EXPECT_TRUE(WeakHeld.IsValid()) << "one holder left";
    // The last hold goes, and no living outer of its own is left, so the object becomes invalid at
    // once and is freed by the next collection.
    Second.Reset();
    EXPECT_FALSE(WeakHeld.IsValid());
    EXPECT_NE(WeakHeld.GetEvenIfPendingKill(), nullptr) << "freed at the collection, not inside the call";
    CollectGarbage();
    EXPECT_EQ(WeakHeld.GetEvenIfPendingKill(), nullptr);

    // Letting go of an object whose outer lives leaves it with its outer.
    UPropTestObject* Owner = NewObject<UPropTestObject>(nullptr, FName("Owner"));
    UPropTestObject* Part = NewObject<UPropTestObject>(Owner, FName("Part"));
    TStrongObjectPtr<UPropTestObject> Hold(Part);
    // Contrast with Second.Reset() above: Owner is alive, so losing the only holder must not mark
    // Part as garbage.
    Hold.Reset();
    CollectGarbage();
    EXPECT_TRUE(TWeakObjectPtr<UPropTestObject>(Part).IsValid());

    // An object marked as garbage goes though held; the holder reads null and lets go safely.
    TStrongObjectPtr<UPropTestObject> Doomed(Part);
    // The mark is stronger than a hold. Doomed reads null straight away, before any collection,
    // and its later Reset must not touch the freed object.
    Part->MarkAsGarbage();
    EXPECT_EQ(Doomed.Get(), nullptr);
    CollectGarbage();
    EXPECT_EQ(Doomed.Get(), nullptr);
    Doomed.Reset();
    EXPECT_TRUE(TWeakObjectPtr<UPropTestObject>(Owner).IsValid());
}

TEST_F(FObjectTest, PropertiesAcceptTheirJsonForms)
{
    // The JSON below names this mesh without the ".Cube" ending, and must still resolve to this
    // same object.
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    ASSERT_NE(Cube, nullptr);
    UPropTestChild* O = NewObject<UPropTestChild>();
    // Several values are left incomplete on purpose. "Turn" has no roll and gets 0, "Tint" has no
    // alpha and gets 1, "Paint" has no alpha and gets 255. "Styles" mixes a bare enum name with a
    // qualified one.
    const FJson Values = FJson::parse(R"({
        "bFlag": true, "Count": 12, "Scale": 2.5, "Label": "START", "Tag": "RBL_Crew",
        "Offset": [1, 2, 3], "Turn": {"Pitch": 10, "Yaw": 20}, "Tint": [0.5, 0.25, 1],
        "Paint": {"R": 255, "G": 176, "B": 32}, "Style": "Neon", "Mesh": "/Engine/BasicShapes/Cube",
        "Sound": "/Game/RBL/Audio/SW_Clap.SW_Clap", "Steps": [0.5, 1.5], "Styles": ["Chalk", "EPropTestStyle::Plate"],
        "Extra": 4
    })");
    for (auto It = Values.begin(); It != Values.end(); ++It)
    {
        // A fresh string for each key, so a failure message cannot show the error of an earlier
        // property.
        std::string Error;
        EXPECT_TRUE(O->SetPropertyValue(FName(It.key()), It.value(), &Error)) << It.key() << ": " << Error;
    }
    EXPECT_TRUE(O->bFlag);
    EXPECT_EQ(O->Count, 12);
    EXPECT_FLOAT_EQ(O->Scale, 2.5f);
    EXPECT_EQ(O->Label, "START");
    EXPECT_EQ(O->Tag, FName("RBL_Crew"));
    EXPECT_EQ(O->Offset, FVector(1.0, 2.0, 3.0));
    EXPECT_EQ(O->Turn, FRotator(10.0, 20.0, 0.0));
    EXPECT_FLOAT_EQ(O->Tint.G, 0.25f);
    EXPECT_FLOAT_EQ(O->Tint.A, 1.f);
    EXPECT_EQ(O->Paint.G, 176);
    EXPECT_EQ(O->Paint.A, 255);
    EXPECT_EQ(O->Style, EPropTestStyle::Neon);
    EXPECT_EQ(O->Mesh, Cube);
    EXPECT_EQ(O->Sound.GetAssetName(), "SW_Clap");
    EXPECT_EQ(O->Steps, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(O->Styles, (std::vector<EPropTestStyle>{EPropTestStyle::Chalk, EPropTestStyle::Plate}));
    EXPECT_EQ(O->Extra, 4);
    // Reading gives one fixed form whatever was written: an enum as its bare name, an asset as its
    // full path with the object name.
    EXPECT_EQ(O->GetPropertyValue("Style"), FJson("Neon"));
    EXPECT_EQ(O->GetPropertyValue("Mesh"), FJson("/Engine/BasicShapes/Cube.Cube"));
    EXPECT_TRUE(O->GetPropertyValue("Nope").is_null());
}

TEST_F(FObjectTest, BadPropertyValuesAreRefusedAndLeaveTheMember)
{
    // One refused value: the property it is written to, the JSON text to parse, and a piece of
    // text the error has to contain.
    struct FCase
    {
        const char* Property;
        const char* Json;
        const char* ErrorMentions;
    };
    // Each row fails for its own reason. 1e12 is a whole number but exceeds the int32_t limit of
    // 2147483647; 7 matches no enumerator; BasicShapeMaterial exists but is of the wrong class. In
    // [1, "two"] the first element is good, so the array must not be left half written; the error
    // counts elements from 0.
    const FCase Cases[] = {
        {"Count", R"("twelve")", "Count"},
        {"Count", "2.5", "whole"},
        {"Count", "1e12", "range"},
        {"bFlag", R"("yes")", "true or false"},
        {"Offset", "[1, 2]", "[X, Y, Z]"},
        {"Offset", R"("up")", "[X, Y, Z]"},
        {"Paint", "[300, 0, 0]", "0..255"},
        {"Style", R"("Glitter")", "Glitter"},
        {"Style", "7", "7"},
        {"Mesh", R"("/Game/RBL/Meshes/SM_Gone")", "SM_Gone"},
        {"Mesh", R"("/Engine/BasicShapes/BasicShapeMaterial")", "not a StaticMesh"},
        {"Mesh", R"("/Game/../Etc")", "refused"},
        {"Steps", R"([1, "two"])", "element 1"},
        {"Missing", "1", "unknown property"},
    };
    for (const FCase& C : Cases)
    {
        // A new object for each row, so that one row cannot change the starting value of another.
        UPropTestObject* O = NewObject<UPropTestObject>();
        const FJson Before = O->GetPropertyValue(C.Property);
        std::string Error;
        EXPECT_FALSE(O->SetPropertyValue(C.Property, FJson::parse(C.Json), &Error)) << C.Property << " " << C.Json;
        EXPECT_NE(Error.find(C.ErrorMentions), std::string::npos) << C.Property << " " << C.Json << ": " << Error;
        // For "Missing" both reads give null, so the comparison holds for an unknown property as
        // well.
        EXPECT_EQ(O->GetPropertyValue(C.Property), Before) << C.Property;
    }
}

TEST_F(FObjectTest, ClassDefaultObjectHoldsConstructedDefaults)
{
    const UPropTestObject* Default = StaticClass<UPropTestObject>()->GetDefaultObject<UPropTestObject>();
    ASSERT_NE(Default, nullptr);
    EXPECT_TRUE(Default->IsTemplate());
    EXPECT_FLOAT_EQ(Default->Scale, 1.f);
    // The same pointer comes back on the second call, so callers share one default object instead
    // of getting copies.
    EXPECT_EQ(StaticClass<UPropTestObject>()->GetDefaultObject(), Default) << "made once";
    TSubclassOf<UPropTestObject> Sub(StaticClass<UPropTestChild>());
    EXPECT_EQ(Sub.Get(), StaticClass<UPropTestChild>());
    // The bound is UPropTestChild and the class given is its parent. The wrapper ends up holding
    // null rather than a class outside its bound.
    TSubclassOf<UPropTestChild> Wrong(StaticClass<UPropTestObject>());
    EXPECT_EQ(Wrong.Get(), nullptr) << "a class outside the bound is dropped";
}

TEST_F(FObjectTest, AbstractClassesAreRegisteredButMakeNoObjects)
{
    // Two ways of being abstract, a pure virtual and a missing default constructor, set against
    // two classes that can be made.
    const struct
    {
        UClass* Class;
        bool bAbstract;
    } Cases[] = {
        {StaticClass<UAbstractTestShape>(), true},
        {StaticClass<UTestNeedsArgument>(), true},
        {StaticClass<UTestTriangle>(), false},
        {StaticClass<UPropTestObject>(), false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Class->GetName());
        EXPECT_EQ(Case.Class->IsAbstract(), Case.bAbstract);
        EXPECT_EQ(FClassRegistry::FindClass(Case.Class->GetName()), Case.Class) << "found by name either way";
        // Passes the class at run time with UObject as the static type, so the refusal has to come
        // from the class record and not from the compiler.
        EXPECT_EQ(NewObject<UObject>(nullptr, Case.Class) == nullptr, Case.bAbstract);
        EXPECT_EQ(Case.Class->GetDefaultObject() == nullptr, Case.bAbstract);
    }

    UTestTriangle* Triangle = NewObject<UTestTriangle>();
    ASSERT_NE(Triangle, nullptr);
    EXPECT_TRUE(Triangle->IsA<UAbstractTestShape>());
    EXPECT_EQ(Triangle->Corners(), 3);
    EXPECT_EQ(StaticClass<UTestTriangle>()->GetSuperClass(), StaticClass<UAbstractTestShape>());
    // The second argument adds the base itself to the result, which makes two: the base and
    // UTestTriangle.
    const std::vector<UClass*> Derived = FClassRegistry::GetDerivedClasses(StaticClass<UAbstractTestShape>(), true);
    EXPECT_EQ(Derived.size(), 2u) << "the abstract base is listed with its child";
}
