/*
 * Answers line traces, shape sweeps and overlaps against the scene's bodies, taking and returning
 * centimetres. A line trace walks a flat tree of body boxes and runs exact ray tests on the baked
 * shapes it reaches, while sweeps and overlaps go through Bullet's world with callbacks that
 * gather hits. The three kinds share one filter, ResponseFor, and traces and sweeps end in
 * FinishHits, which sorts the hits and trims them to what the query asked for. The tree is a
 * mutable cache that a const trace brings up to date before walking it, so the flags marking it
 * stale or moved must be set whenever the set of bodies or their bounds change.
 */
#include "BulletScene.h"
#include "BulletSceneBody.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Sizes up to 1e-4 cm count as none. A capsule is judged by its radius alone, so a thin one is a
// line whatever its HalfHeight. Convex, which is no query shape, also answers true: Sweep then
// traces a line and Overlap finds nothing.
bool FBulletQueryShape::IsLine() const
{
    switch (Kind)
    {
    case EBulletShape::Box:
        return HalfExtent.x() <= 1e-4f && HalfExtent.y() <= 1e-4f && HalfExtent.z() <= 1e-4f;
    case EBulletShape::Sphere:
    case EBulletShape::Capsule:
        return Radius <= 1e-4f;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------------------
// Exact ray tests in a shape's frame. The ray runs from O over D (t in [0, 1]). They return the entry
// time and the outward normal there; bInside when O lies in the shape.

namespace
{
// Result in the shape's frame. That frame differs from the world by a rigid transform, so T holds
// unchanged in the world and Normal needs just a rotation.
struct FRayShapeHit
{
    float T = 0.f;
    btVector3 Normal{0, 0, 0};
    bool bInside = false;
};

// Clips the ray against the half-spaces Normal.x <= Distance, keeping the latest entry and the
// earliest exit; the normals must point outwards. For a box of half extent 50 with O.x = -100 and
// D.x = 200, the -X plane gives T = -50 / -200 = 0.25 and the +X plane 150 / 200 = 0.75, so the
// ray enters at 0.25, where x = -50.
bool RayPlanes(const btVector3& O, const btVector3& D, const btVector3* Normals, const float* Distances,
               std::size_t Count, FRayShapeHit& Out)
{
    float TEnter = -std::numeric_limits<float>::infinity();
    float TExit = std::numeric_limits<float>::infinity();
    std::size_t EnterPlane = Count;
    for (std::size_t I = 0; I < Count; ++I)
    {
        const float Denom = Normals[I].dot(D);
        const float Num = Distances[I] - Normals[I].dot(O);
        // A ray parallel to a plane cannot cross it: starting outside, it misses the whole shape;
        // starting inside, this plane sets no limit. The branch also keeps the division below away
        // from zero.
        if (std::fabs(Denom) < 1e-12f)
        {
            if (Num < 0.f)
            {
                return false;
            }
            continue;
        }
        const float T = Num / Denom;
        if (Denom < 0.f)
        {
            if (T > TEnter)
            {
                TEnter = T;
                EnterPlane = I;
            }
        }
        else if (T < TExit)
        {
            TExit = T;
        }
        if (TEnter > TExit)
        {
            return false;
        }
    }
    if (TExit < 0.f || TEnter > 1.f)
    {
        return false;
    }
    // An entry behind the start with the exit still ahead means O is inside. A zero-length D ends
    // here too, since no plane sets an entry. Past this test EnterPlane is a real index. A start
    // exactly on a face the ray enters by has TEnter = 0 and counts as a normal hit, not as
    // inside.
    if (TEnter < 0.f || EnterPlane == Count)
    {
        Out.bInside = true;
        Out.T = 0.f;
        // Inside there is no surface crossing to take a normal from, so it points back along the
        // ray, or up when the ray has no direction.
        Out.Normal = D.length2() > 0.f ? -D.normalized() : btVector3(0, 0, 1);
        return true;
    }
    Out.bInside = false;
    Out.T = TEnter;
    Out.Normal = Normals[EnterPlane];
    return true;
}

bool RayBox(const btVector3& O, const btVector3& D, const btVector3& H, FRayShapeHit& Out)
{
    static const btVector3 N[6] = {btVector3(1, 0, 0),  btVector3(-1, 0, 0), btVector3(0, 1, 0),
                                   btVector3(0, -1, 0), btVector3(0, 0, 1),  btVector3(0, 0, -1)};
    // The box is centred on its frame's origin, so both planes of an axis lie at the same
    // distance. The order must match N.
    const float Dist[6] = {H.x(), H.x(), H.y(), H.y(), H.z(), H.z()};
    return RayPlanes(O, D, N, Dist, 6, Out);
}

// Solves |M + t D|^2 = R^2 as A t^2 + 2 B t + Cc = 0 and takes the smaller root, the entry. With M
// = (-100, 0, 0), D = (200, 0, 0) and R = 50: A = 40000, B = -20000, Cc = 7500, Disc = 1e8, so T =
// (20000 - 10000) / 40000 = 0.25.
bool RaySphere(const btVector3& O, const btVector3& D, const btVector3& C, float R, FRayShapeHit& Out)
{
    const btVector3 M = O - C;
    const float Cc = M.length2() - R * R;
    // A start exactly on the surface counts as inside here, unlike in RayPlanes.
    if (Cc <= 0.f)
    {
        Out.bInside = true;
        Out.T = 0.f;
        Out.Normal = D.length2() > 0.f ? -D.normalized() : btVector3(0, 0, 1);
        return true;
    }
    const float A = D.length2();
    if (A <= 0.f)
    {
        return false;
    }
    const float B = M.dot(D);
    const float Disc = B * B - A * Cc;
    // O is outside by now, so B > 0 means the ray leads away from the centre and both roots lie
    // behind it; a negative Disc means its line passes the sphere by.
    if (B > 0.f || Disc < 0.f)
    {
        return false;
    }
    const float T = (-B - std::sqrt(Disc)) / A;
    if (T < 0.f || T > 1.f)
    {
        return false;
    }
    Out.bInside = false;
    Out.T = T;
    // The hit point is R away from the centre, so dividing by R gives a unit normal without a
    // square root.
    Out.Normal = (M + D * T) / R;
    return true;
}

// Squared distance from P to the segment on the Z axis between -HalfSeg and HalfSeg; comparing it
// with R^2 tells whether P is in a capsule.
float SegmentDistanceSq(const btVector3& P, float HalfSeg)
{
    const float Z = std::clamp(P.z(), -HalfSeg, HalfSeg);
    return btVector3(P.x(), P.y(), P.z() - Z).length2();
}

// Tests the cylinder side and the two end spheres apart and keeps the earliest entry. The half of
// an end sphere that lies within the capsule needs no special care: a ray from outside has to
// enter the capsule before it gets there, so that earlier hit wins.
bool RayCapsule(const btVector3& O, const btVector3& D, float R, float HalfHeight, FRayShapeHit& Out)
{
    // HalfHeight includes the caps, so the axis segment is shorter by R. A HalfHeight below R
    // gives L = 0, which makes the shape a sphere.
    const float L = std::max(HalfHeight - R, 0.f);
    if (SegmentDistanceSq(O, L) <= R * R)
    {
        Out.bInside = true;
        Out.T = 0.f;
        Out.Normal = D.length2() > 0.f ? -D.normalized() : btVector3(0, 0, 1);
        return true;
    }
    bool bHit = false;
    // Above the largest valid T of 1, so the first hit found replaces it.
    float Best = 2.f;
    btVector3 BestN(0, 0, 0);
    // The side: (Ox + t Dx)^2 + (Oy + t Dy)^2 = R^2 with |z| <= L.
    const float A = D.x() * D.x() + D.y() * D.y();
    // A ray along the axis never crosses the side, and A would be a zero divisor; the caps alone
    // decide then.
    if (A > 1e-12f)
    {
        const float B = O.x() * D.x() + O.y() * D.y();
        const float C = O.x() * O.x() + O.y() * O.y() - R * R;
        const float Disc = B * B - A * C;
        if (Disc >= 0.f)
        {
            const float T = (-B - std::sqrt(Disc)) / A;
            const float Z = O.z() + D.z() * T;
            // A crossing of the endless cylinder beyond L is not on the capsule; the cap tests
            // below find the entry there, if there is one.
            if (T >= 0.f && T <= 1.f && Z >= -L && Z <= L)
            {
                bHit = true;
                Best = T;
                const btVector3 P = O + D * T;
                BestN = btVector3(P.x(), P.y(), 0.f) / R;
            }
        }
    }
    for (int Cap = 0; Cap < 2; ++Cap)
    {
        FRayShapeHit S;
        if (RaySphere(O, D, btVector3(0, 0, Cap == 0 ? L : -L), R, S) && !S.bInside && S.T < Best)
        {
            bHit = true;
            Best = S.T;
            BestN = S.Normal;
        }
    }
    if (!bHit)
    {
        return false;
    }
    Out.bInside = false;
    Out.T = Best;
    Out.Normal = BestN;
    return true;
}

// Takes O and D in the shape's own frame. D keeps its length, as T is a fraction of it and not a
// distance.
bool RayBakedShape(const FBakedShape& S, const btVector3& O, const btVector3& D, FRayShapeHit& Out)
{
    switch (S.Kind)
    {
    case EBulletShape::Box:
        return RayBox(O, D, S.HalfExtent, Out);
    case EBulletShape::Sphere:
        return RaySphere(O, D, btVector3(0, 0, 0), S.Radius, Out);
    case EBulletShape::Capsule:
        return RayCapsule(O, D, S.Radius, S.HalfHeight, Out);
    case EBulletShape::Convex:
        return RayPlanes(O, D, S.Hull.PlaneNormals.data(), S.Hull.PlaneDistances.data(), S.Hull.PlaneNormals.size(),
                         Out);
    }
    return false;
}

// Builds the query shape in metres for Bullet's contact and sweep tests. The caller must keep it
// alive for as long as Bullet uses it, as Bullet takes a plain pointer.
std::unique_ptr<btConvexShape> MakeQueryShape(const FBulletQueryShape& Shape)
{
    switch (Shape.Kind)
    {
    case EBulletShape::Box:
    {
        const btVector3 H = Shape.HalfExtent * ToM;
        auto Box = std::make_unique<btBoxShape>(H);
        // Half of the thinnest half extent, but at most 1 cm, so the margin stays smaller than the
        // box. A box with half extents of 50, 50 and 1 cm gets 0.5 cm; a cube of 50 gets the full
        // 1 cm.
        Box->setMargin(std::clamp(0.5f * std::min({H.x(), H.y(), H.z()}), 1e-5f, 0.01f));
        return Box;
    }
    case EBulletShape::Capsule:
        // Bullet wants the length of the cylinder between the caps: Radius 34 and HalfHeight 88
        // give 2 * 54 = 108 cm, passed as 1.08 m.
        return std::make_unique<btCapsuleShapeZ>(Shape.Radius * ToM,
                                                 std::max(2.f * (Shape.HalfHeight - Shape.Radius), 0.f) * ToM);
    default:
        return std::make_unique<btSphereShape>(Shape.Radius * ToM);
    }
}
} // namespace

// Builds the flat tree's shape over Items, reordering them so that the items of a leaf lie side by
// side. Nodes are stored parent first, then the whole left subtree, then the right one. Node
// bounds are not filled in here; PrepareQueryTree's refit does that.
struct FQueryTreeBuilder
{
    std::vector<FBulletScene::FQueryNode>& Nodes;
    std::vector<const FBulletScene::FBody*>& Items;
    // Centers, Mins and Maxs run parallel to Items and must be reordered along with it.
    // PrepareQueryTree initialises this struct by position, so the order of the members matters.
    std::vector<btVector3> Centers;

    // Takes the box from Bullet's broadphase, so it is in metres, and so are the tree's bounds.
    // The body must be in the world, or there is no proxy to read.
    static void Bounds(const FBulletScene::FBody* B, btVector3& Min, btVector3& Max)
    {
        const btBroadphaseProxy* Proxy = B->Rigid->getBroadphaseHandle();
        Min = Proxy->m_aabbMin;
        Max = Proxy->m_aabbMax;
    }

    std::vector<btVector3> Mins;
    std::vector<btVector3> Maxs;

    // Half the surface area. The missing factor of two is the same in both costs compared, so it
    // changes no choice.
    static float Area(const btVector3& Min, const btVector3& Max)
    {
        const btVector3 D = Max - Min;
        return D.x() * D.y() + D.y() * D.z() + D.z() * D.x();
    }

    // Items [First, First + Count) under a new node, split where the surface-area cost is least
    // (12 bins along the widest axis of the centres); small or unsplittable sets become leaves.
    void Build(std::int32_t First, std::int32_t Count, int Level)
    {
        // Kept as an index, not a reference: the recursive calls append to Nodes, which may move
        // its storage.
        const std::int32_t Index = static_cast<std::int32_t>(Nodes.size());
        Nodes.emplace_back();
        auto MakeLeaf = [&]
        {
            Nodes[Index].First = First;
            Nodes[Index].Count = Count;
        };
        // The level limit bounds the depth of the tree, which WalkQueryTree's fixed stack relies
        // on. A leaf made at that limit may hold many items.
        if (Count <= 1 || Level >= 60)
        {
            MakeLeaf();
            return;
        }
        // Starts as an inverted box, so the first setMin and setMax take over the item's own
        // values. Lo and Hi bound the centres, which choose the split; BoxLo and BoxHi bound the
        // full boxes, which price a leaf.
        btVector3 Lo(3.4e38f, 3.4e38f, 3.4e38f);
        btVector3 Hi = -Lo;
        btVector3 BoxLo = Lo;
        btVector3 BoxHi = Hi;
        for (std::int32_t I = First; I < First + Count; ++I)
        {
            Lo.setMin(Centers[I]);
            Hi.setMax(Centers[I]);
            BoxLo.setMin(Mins[I]);
            BoxHi.setMax(Maxs[I]);
        }
        const int Axis = (Hi - Lo).maxAxis();
        const float Span = Hi[Axis] - Lo[Axis];
        constexpr int Bins = 12;
        // The fallback is halving by count, used when the centres practically coincide and no
        // plane can part them.
        std::int32_t Split = First + Count / 2;
        if (Span > 1e-6f)
        {
            struct FBin
            {
                btVector3 Min{3.4e38f, 3.4e38f, 3.4e38f};
                btVector3 Max{-3.4e38f, -3.4e38f, -3.4e38f};
                int N = 0;
            } Bin[Bins];
            auto BinOf = [&](std::int32_t I)
            {
                // The item with the largest centre comes out as bin 12 and is clamped to 11. With
                // Lo = 0 and Span = 6, a centre at 2.6 falls in bin 5.
                const int B = static_cast<int>((Centers[I][Axis] - Lo[Axis]) / Span * Bins);
                return std::clamp(B, 0, Bins - 1);
            };
            for (std::int32_t I = First; I < First + Count; ++I)
            {
                FBin& B = Bin[BinOf(I)];
                B.Min.setMin(Mins[I]);
                B.Max.setMax(Maxs[I]);
                ++B.N;
            }
            float Best = 3.4e38f;
            int BestCut = -1;
            // A cut puts bins [0, Cut) on the left and the rest on the right, so 12 bins give 11
            // places to cut.
            for (int Cut = 1; Cut < Bins; ++Cut)
            {
                btVector3 LMin(3.4e38f, 3.4e38f, 3.4e38f), LMax = -LMin, RMin = LMin, RMax = -LMin;
                int NL = 0, NR = 0;
                for (int K = 0; K < Cut; ++K)
                {
                    if (Bin[K].N)
                    {
                        LMin.setMin(Bin[K].Min);
                        LMax.setMax(Bin[K].Max);
                        NL += Bin[K].N;
                    }
                }
                for (int K = Cut; K < Bins; ++K)
                {
                    if (Bin[K].N)
                    {
                        RMin.setMin(Bin[K].Min);
                        RMax.setMax(Bin[K].Max);
                        NR += Bin[K].N;
                    }
                }
                if (NL == 0 || NR == 0)
                {
                    continue;
                }
                // The chance that a ray hits a box grows with its area, so each side costs its
                // area times the items to test there.
                const float Cost = Area(LMin, LMax) * NL + Area(RMin, RMax) * NR;
                if (Cost < Best)
                {
                    Best = Cost;
                    BestCut = Cut;
                }
            }
            const float LeafCost = Area(BoxLo, BoxHi) * Count;
            // A half's box cannot outgrow the whole, so, rounding aside, Best at most equals
            // LeafCost. Two to four items therefore stay together here just when no cut shrinks
            // either side; larger sets are split regardless.
            if (BestCut < 0 || (Count <= 4 && Best >= LeafCost))
            {
                if (Count <= 4)
                {
                    MakeLeaf();
                    return;
                }
            }
            else
            {
                // Partition in place by bin.
                std::int32_t L = First;
                std::int32_t R = First + Count - 1;
                // Items before L belong left and items after R belong right. After a swap L stays
                // put, since the item brought in has not been tested yet. BinOf reads Centers, so
                // the four arrays must swap together.
                while (L <= R)
                {
                    if (BinOf(L) < BestCut)
                    {
                        ++L;
                    }
                    else
                    {
                        std::swap(Items[L], Items[R]);
                        std::swap(Centers[L], Centers[R]);
                        std::swap(Mins[L], Mins[R]);
                        std::swap(Maxs[L], Maxs[R]);
                        --R;
                    }
                }
                Split = L;
            }
        }
        // Keeps both halves non-empty, so each recursive call gets fewer items than this one.
        if (Split <= First || Split >= First + Count)
        {
            Split = First + Count / 2;
        }
        Build(First, Split - First, Level + 1);
        // The right child's index is known only once the left subtree has been appended. Count
        // stays 0, which marks the node as an inner one.
        Nodes[Index].First = static_cast<std::int32_t>(Nodes.size());
        Build(Split, First + Count - Split, Level + 1);
    }
};

// Does the least work the flags call for: a stale tree is built anew, a moved one only gets new
// bounds over its old structure, and otherwise nothing is touched. QueryItems holds plain pointers
// to bodies owned by Slots, so the tree must be marked stale before the next trace when one of
// them goes away.
void FBulletScene::PrepareQueryTree() const
{
    if (bQueryTreeStale)
    {
        QueryItems.clear();
        for (const auto& B : Slots)
        {
            // Free slots are null. HasQuery also demands that the body is in the world, which
            // Bounds needs for its proxy.
            if (B && B->HasQuery())
            {
                QueryItems.push_back(B.get());
            }
        }
        QueryNodes.clear();
        FQueryTreeBuilder Builder{QueryNodes, QueryItems, {}, {}, {}};
        for (const FBody* B : QueryItems)
        {
            btVector3 Min, Max;
            FQueryTreeBuilder::Bounds(B, Min, Max);
            Builder.Centers.push_back((Min + Max) * 0.5f);
            Builder.Mins.push_back(Min);
            Builder.Maxs.push_back(Max);
        }
        if (!QueryItems.empty())
        {
            Builder.Build(0, static_cast<std::int32_t>(QueryItems.size()), 0);
        }
        bQueryTreeStale = false;
        // Build leaves the node bounds unset, so a fresh tree has to go through the refit below.
        bQueryTreeMoved = true;
    }
    if (bQueryTreeMoved)
    {
        // Children come after their parent: refit from the back.
        for (std::int32_t I = static_cast<std::int32_t>(QueryNodes.size()) - 1; I >= 0; --I)
        {
            FQueryNode& Node = QueryNodes[I];
            if (Node.Count > 0)
            {
                FQueryTreeBuilder::Bounds(QueryItems[Node.First], Node.Min, Node.Max);
                for (std::int32_t K = 1; K < Node.Count; ++K)
                {
                    btVector3 Min, Max;
                    FQueryTreeBuilder::Bounds(QueryItems[Node.First + K], Min, Max);
                    Node.Min.setMin(Min);
                    Node.Max.setMax(Max);
                }
            }
            else
            {
                // Both children have higher indices than I, so this pass has already refitted
                // them.
                const FQueryNode& A = QueryNodes[I + 1];
                const FQueryNode& B = QueryNodes[Node.First];
                Node.Min = A.Min;
                Node.Max = A.Max;
                Node.Min.setMin(B.Min);
                Node.Max.setMax(B.Max);
            }
        }
        bQueryTreeMoved = false;
    }
}

void FBulletScene::OptimizeTrees() const
{
    // Bullet keeps its trees' bounds as leaves move, come and go, and improves their shape a little each
    // step. Leaves pass between the two trees whenever bodies start or stop moving, so a rebuild on each
    // change of count would cost a top-down build nearly every step: a tree is rebuilt only when it
    // has grown to twice the leaves of its last build (a level filling up), so traces walk few nodes.
    // Bullet's build splits top-down and pairs the last leaves bottom-up, which takes the cube of their
    // count: with its default of 128 leaves, the build after a car's blast took milliseconds in one
    // frame. Pairing at most 16 costs little, and the trees' shape never changes a result.
    constexpr int BottomUpLeaves = 16;
    for (int I = 0; I < 2; ++I)
    {
        btDbvt& Tree = Broadphase->m_sets[I];
        // The floor of 8 spares small trees: from the initial -1 the first rebuild comes at 17
        // leaves, and the next one then at 35. LineTrace does not use these trees; it walks
        // QueryNodes.
        if (Tree.m_leaves > 2 * std::max(TreeLeaves[I], 8))
        {
            Tree.optimizeTopDown(BottomUpLeaves);
            TreeLeaves[I] = Tree.m_leaves;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Queries

std::uint8_t FBulletScene::ResponseFor(const FBody& B, const FBulletQuery& Q) const
{
    // Sweeps and overlaps run over Bullet's own broadphase, which can also hold bodies without
    // query collision; this is where those drop out.
    if (!B.HasQuery())
    {
        return 0;
    }
    for (const void* Owner : Q.IgnoredOwners)
    {
        // Null entries are skipped, or one of them would make the query ignore each body that has
        // no owner.
        if (Owner && Owner == B.Desc.Owner)
        {
            return 0;
        }
    }
    for (const void* Actor : Q.IgnoredActors)
    {
        if (Actor && Actor == B.Desc.OwnerActor)
        {
            return 0;
        }
    }
    // Masked to stay within the 32 responses and the 32 bits of the type mask.
    const std::uint8_t Type = B.Desc.Filter.ObjectType & 31;
    std::uint8_t Response;
    if (Q.bObjectQuery)
    {
        // Object queries disregard the responses on both sides: a body whose type is in the mask
        // counts as a block.
        Response = ((Q.ObjectTypeMask >> Type) & 1u) ? 2 : 0;
    }
    else
    {
        // Ignore, overlap and block are 0, 1 and 2, so the minimum is the stricter one: a body
        // that blocks the channel (2), met by a query that only overlaps its type (1), gives an
        // overlap.
        Response = std::min(B.Desc.Filter.Responses[Q.Channel & 31], Q.QueryResponses[Type]);
    }
    // Judged on the combined response. Object queries yield just 0 or 2 here, so bIgnoreTouches
    // has no effect on them and bIgnoreBlocks empties them.
    if ((Response == 1 && Q.bIgnoreTouches) || (Response == 2 && Q.bIgnoreBlocks))
    {
        return 0;
    }
    return Response;
}

void FBulletScene::FinishHits(std::vector<FBulletHit>& Hits, const FBulletQuery& Query) const
{
    // By time; at equal times blocks first, then by body and item so the order never depends on the
    // broadphase's walk.
    std::sort(Hits.begin(), Hits.end(),
              [](const FBulletHit& A, const FBulletHit& B)
              {
                  if (A.Time != B.Time)
                  {
                      return A.Time < B.Time;
                  }
                  // Because a block sorts first, a multi channel query drops an overlap at exactly
                  // the block's time when it cuts behind that block.
                  if (A.bBlocking != B.bBlocking)
                  {
                      return A.bBlocking;
                  }
                  if (A.Body != B.Body)
                  {
                      return A.Body < B.Body;
                  }
                  return A.Item < B.Item;
              });
    if (Query.bObjectQuery)
    {
        if (!Query.bMulti)
        {
            if (Hits.size() > 1)
            {
                Hits.resize(1);
            }
            for (FBulletHit& H : Hits)
            {
                // Object queries set the flag by the kind of query, not by response: the one hit
                // of a single query blocks, the hits of a multi query do not.
                H.bBlocking = true;
            }
        }
        else
        {
            for (FBulletHit& H : Hits)
            {
                H.bBlocking = false;
            }
        }
        return;
    }
    if (!Query.bMulti)
    {
        auto It = std::find_if(Hits.begin(), Hits.end(), [](const FBulletHit& H) { return H.bBlocking; });
        if (It == Hits.end())
        {
            Hits.clear();
        }
        else
        {
            // Copied out first, since assign must not be given a reference to an element of the
            // same vector.
            const FBulletHit First = *It;
            Hits.assign(1, First);
        }
        return;
    }
    auto It = std::find_if(Hits.begin(), Hits.end(), [](const FBulletHit& H) { return H.bBlocking; });
    if (It != Hits.end())
    {
        // The block itself stays as the last entry: an overlap at 0.2, a block at 0.5 and an
        // overlap at 0.7 leave the first two.
        Hits.erase(It + 1, Hits.end());
    }
}

// Tests the bodies WalkQueryTree hands it and appends their hits unsorted. Cap shrinks as hits
// come in, and the walk reads it to skip nodes farther away.
struct FBulletRayCallback
{
    const FBulletScene* Scene = nullptr;
    const FBulletQuery* Query = nullptr;
    btVector3 Start{0, 0, 0}; // cm
    btVector3 Delta{0, 0, 0};
    std::vector<FBulletHit>* Hits = nullptr;
    // Hits beyond Cap cannot matter: past the first block for channel queries, past any hit for a
    // single object query.
    float Cap = 1.f;
    // Must be off for multi object queries, which return hits at any distance.
    bool bPrune = true;

    void Process(const FBulletScene::FBody* B)
    {
        const btCollisionObject* Object = B->Rigid.get();
        const std::uint8_t Response = Scene->ResponseFor(*B, *Query);
        // A single channel query returns nothing but a block, so overlaps are dropped before the
        // costlier shape tests.
        if (Response == 0 || (!Query->bMulti && !Query->bObjectQuery && Response != 2))
        {
            return;
        }
        const btTransform& Bullet = Object->getWorldTransform();
        // Bullet's transform is in metres. The rotation has no unit, so only the origin is scaled.
        const btTransform BulletCm(Bullet.getBasis(), Bullet.getOrigin() * ToCm);
        for (const FBakedShape& S : B->Baked)
        {
            // InBullet leads from the shape's frame to Bullet's frame of the body; the product is
            // skipped where it is the identity.
            const btTransform ShapeWorld = S.bInBulletFrame ? BulletCm : BulletCm * S.InBullet;
            const btVector3 O = ShapeWorld.invXform(Start);
            const btVector3 D = Delta * ShapeWorld.getBasis(); // the transpose applied
            FRayShapeHit R;
            // A hit exactly at Cap is kept, so that ties are settled by FinishHits and not by the
            // order of the walk.
            if (!RayBakedShape(S, O, D, R) || (R.bInside && !Query->bFindInitialOverlaps) || R.T > Cap)
            {
                continue;
            }
            FBulletHit H;
            H.Body = B->Id;
            H.Time = R.T;
            H.ImpactPoint = Start + Delta * R.T;
            H.Location = H.ImpactPoint;
            if (R.bInside)
            {
                H.ImpactNormal = Delta.length2() > 0.f ? -Delta.normalized() : btVector3(0, 0, 1);
            }
            else
            {
                H.ImpactNormal = ShapeWorld.getBasis() * R.Normal;
            }
            H.Normal = H.ImpactNormal;
            H.bBlocking = Response == 2;
            H.bStartPenetrating = R.bInside;
            H.Item = S.Item;
            Hits->push_back(H);
            // An overlap in a channel query must not lower Cap, as a block may still lie behind
            // it. Hits already stored beyond a lowered Cap are cut by FinishHits.
            if (bPrune && (H.bBlocking || Query->bObjectQuery))
            {
                Cap = std::min(Cap, H.Time);
            }
        }
    }
};

namespace
{
// Entry time of the segment From + t Delta (t in [0, TMax]) into a box; false when it misses.
// Sign picks the near and far faces per axis from the segment's direction.
inline bool SegmentEntersBox(const btVector3& From, const btVector3& Inv, const int Sign[3], const btVector3* Bounds,
                             float TMax, float& OutEnter)
{
    // Bounds[0] is the box's minimum and Bounds[1] its maximum, so Min and Max must stay adjacent
    // and in that order in FQueryNode. For a negative direction Sign is 1 and the maximum is the
    // near face. T0 gathers the latest entry over the axes and T1 the earliest exit.
    float T0 = (Bounds[Sign[0]].x() - From.x()) * Inv.x();
    float T1 = (Bounds[1 - Sign[0]].x() - From.x()) * Inv.x();
    const float Y0 = (Bounds[Sign[1]].y() - From.y()) * Inv.y();
    const float Y1 = (Bounds[1 - Sign[1]].y() - From.y()) * Inv.y();
    T0 = Y0 > T0 ? Y0 : T0;
    T1 = Y1 < T1 ? Y1 : T1;
    const float Z0 = (Bounds[Sign[2]].z() - From.z()) * Inv.z();
    const float Z1 = (Bounds[1 - Sign[2]].z() - From.z()) * Inv.z();
    T0 = Z0 > T0 ? Z0 : T0;
    T1 = Z1 < T1 ? Z1 : T1;
    // Limits the interval to the part of the segment still of interest; a start inside the box
    // enters at 0.
    T0 = T0 > 0.f ? T0 : 0.f;
    T1 = T1 < TMax ? T1 : TMax;
    OutEnter = T0;
    return T0 <= T1;
}

// Walks the flat query tree along the segment, nearer children first, skipping what lies past the
// callback's cap.
void WalkQueryTree(const std::vector<FBulletScene::FQueryNode>& Nodes,
                   const std::vector<const FBulletScene::FBody*>& Items, const btVector3& From, const btVector3& Inv,
                   FBulletRayCallback& Callback)
{
    // With no bodies to query there is no root to read.
    if (Nodes.empty())
    {
        return;
    }
    const int Sign[3] = {Inv.x() < 0.f ? 1 : 0, Inv.y() < 0.f ? 1 : 0, Inv.z() < 0.f ? 1 : 0};
    struct FEntry
    {
        std::int32_t Node;
        float Enter;
    };
    // An inner node takes one entry off and puts at most two on, so the stack grows by at most one
    // per level. Build stops at level 60, which bounds it at 61 entries, and the checks against
    // Depth below discard nothing.
    constexpr int Depth = 128; // the builder keeps the tree shallower than this
    FEntry Stack[Depth];
    int Top = 0;
    float Enter;
    if (!SegmentEntersBox(From, Inv, Sign, &Nodes[0].Min, Callback.Cap, Enter))
    {
        return;
    }
    Stack[Top++] = {0, Enter};
    while (Top > 0)
    {
        const FEntry E = Stack[--Top];
        // Cap may have dropped since this node was pushed, so it is compared again.
        if (E.Enter > Callback.Cap)
        {
            continue;
        }
        const FBulletScene::FQueryNode& Node = Nodes[E.Node];
        if (Node.Count > 0)
        {
            for (std::int32_t I = 0; I < Node.Count; ++I)
            {
                Callback.Process(Items[Node.First + I]);
            }
            continue;
        }
        const std::int32_t A = E.Node + 1;
        const std::int32_t B = Node.First;
        float EnterA = 0.f, EnterB = 0.f;
        // The left child directly follows its parent; First of an inner node holds the right one.
        const bool bA = SegmentEntersBox(From, Inv, Sign, &Nodes[A].Min, Callback.Cap, EnterA);
        const bool bB = SegmentEntersBox(From, Inv, Sign, &Nodes[B].Min, Callback.Cap, EnterB);
        if (bA && bB && Top + 2 <= Depth)
        {
            // The farther goes first so the nearer is taken next.
            if (EnterA <= EnterB)
            {
                Stack[Top++] = {B, EnterB};
                Stack[Top++] = {A, EnterA};
            }
            else
            {
                Stack[Top++] = {A, EnterA};
                Stack[Top++] = {B, EnterB};
            }
        }
        else if (bA && Top < Depth)
        {
            Stack[Top++] = {A, EnterA};
        }
        else if (bB && Top < Depth)
        {
            Stack[Top++] = {B, EnterB};
        }
    }
}
} // namespace

bool FBulletScene::LineTrace(const btVector3& Start, const btVector3& End, const FBulletQuery& Query,
                             std::vector<FBulletHit>& OutHits) const
{
    OutHits.clear();
    const btVector3 Delta = End - Start;
    // A trace shorter than 1e-4 cm finds nothing, even when it starts inside a body.
    if (Delta.length2() < 1e-8f)
    {
        return false;
    }
    FBulletRayCallback Callback;
    Callback.Scene = this;
    Callback.Query = &Query;
    Callback.Start = Start;
    Callback.Delta = Delta;
    Callback.Hits = &OutHits;
    Callback.bPrune = !(Query.bObjectQuery && Query.bMulti);
    // The tree is in metres and the shape tests are in centimetres. Times are fractions of the
    // segment, so one Cap serves both.
    const btVector3 From = Start * ToM;
    const btVector3 D = Delta * ToM;
    btVector3 Inv;
    for (int I = 0; I < 3; ++I)
    {
        // A large finite number stands in for infinity. On an axis without movement it puts the
        // faces far before and after the start when that lies between them, or both on one side
        // when it does not; a start exactly on a face gives 0, where infinity would give NaN.
        Inv[I] = std::fabs(D[I]) > 1e-12f ? 1.f / D[I] : 1e30f;
    }
    PrepareQueryTree();
    WalkQueryTree(QueryNodes, QueryItems, From, Inv, Callback);
    FinishHits(OutHits, Query);
    if (Query.bObjectQuery)
    {
        return !OutHits.empty();
    }
    // Overlaps alone return false for a channel query, though OutHits may still hold them.
    return std::any_of(OutHits.begin(), OutHits.end(), [](const FBulletHit& H) { return H.bBlocking; });
}

// Gathers the contacts between the query object and the bodies around it, merging them into one
// entry per body and item. Overlap uses it for its whole answer, Sweep for the bodies at its
// start.
struct FBulletContactCallback : public btCollisionWorld::ContactResultCallback
{
    const FBulletScene* Scene = nullptr;
    const FBulletQuery* Query = nullptr;
    const btCollisionObject* QueryObject = nullptr;
    // Per body and item: the deepest penetration and its normal (pointing out of the body).
    struct FFound
    {
        const FBulletScene::FBody* Body;
        std::int32_t Item;
        std::uint8_t Response;
        float Depth;
        btVector3 Normal;
        btVector3 Point;
    };
    std::vector<FFound> Found;

    // Replaces Bullet's group and mask test with the scene's own filter. Objects without a user
    // pointer are not scene bodies.
    bool needsCollision(btBroadphaseProxy* Proxy) const override
    {
        const auto* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
        const auto* B = static_cast<const FBulletScene::FBody*>(Object->getUserPointer());
        return B && Scene->ResponseFor(*B, *Query) != 0;
    }

    btScalar addSingleResult(btManifoldPoint& Cp, const btCollisionObjectWrapper* W0, int, int Index0,
                             const btCollisionObjectWrapper* W1, int, int Index1) override
    {
        // Bullet may pass the pair in either order, so the body's side, its child index, point and
        // normal direction all hang on this test.
        const bool bQueryIsFirst = W0->getCollisionObject() == QueryObject;
        const btCollisionObjectWrapper* Other = bQueryIsFirst ? W1 : W0;
        const int OtherIndex = bQueryIsFirst ? Index1 : Index0;
        const auto* B = static_cast<const FBulletScene::FBody*>(Other->getCollisionObject()->getUserPointer());
        if (!B)
        {
            return 0.f;
        }
        std::int32_t Item = -1;
        // With a single shape the index says nothing more, so the item is taken directly;
        // otherwise the index picks the child. An index out of range leaves -1.
        if (B->ChildItems.size() == 1)
        {
            Item = B->ChildItems[0];
        }
        else if (OtherIndex >= 0 && OtherIndex < static_cast<int>(B->ChildItems.size()))
        {
            Item = B->ChildItems[OtherIndex];
        }
        // The normal on B points towards A; out of the hit body means towards the query shape.
        const btVector3 Normal = bQueryIsFirst ? Cp.m_normalWorldOnB : -Cp.m_normalWorldOnB;
        const btVector3 Point = (bQueryIsFirst ? Cp.getPositionWorldOnB() : Cp.getPositionWorldOnA()) * ToCm;
        // Bullet's distance is negative in penetration: -0.02 m becomes a depth of 2 cm. A contact
        // across a gap gets a negative depth.
        const float Depth = -Cp.getDistance() * ToCm;
        auto It = std::find_if(Found.begin(), Found.end(),
                               [B, Item](const FFound& F) { return F.Body == B && F.Item == Item; });
        if (It == Found.end())
        {
            Found.push_back({B, Item, Scene->ResponseFor(*B, *Query), Depth, Normal, Point});
        }
        else if (Depth > It->Depth)
        {
            It->Depth = Depth;
            It->Normal = Normal;
            It->Point = Point;
        }
        return 0.f;
    }
};

struct FBulletSweepCallback : public btCollisionWorld::ConvexResultCallback
{
    const FBulletScene* Scene = nullptr;
    const FBulletQuery* Query = nullptr;
    // Bodies already reported at the start. Each is left out as a whole, its other items included,
    // so that it does not appear again later in the sweep.
    const std::vector<const FBulletScene::FBody*>* Skip = nullptr;
    btVector3 Start{0, 0, 0};
    btVector3 Delta{0, 0, 0};
    std::vector<FBulletHit>* Hits = nullptr;

    bool needsCollision(btBroadphaseProxy* Proxy) const override
    {
        const auto* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
        const auto* B = static_cast<const FBulletScene::FBody*>(Object->getUserPointer());
        if (!B)
        {
            return false;
        }
        const std::uint8_t Response = Scene->ResponseFor(*B, *Query);
        if (Response == 0 || (!Query->bMulti && !Query->bObjectQuery && Response != 2))
        {
            return false;
        }
        return std::find(Skip->begin(), Skip->end(), B) == Skip->end();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& R, bool bNormalInWorldSpace) override
    {
        const auto* B = static_cast<const FBulletScene::FBody*>(R.m_hitCollisionObject->getUserPointer());
        if (!B)
        {
            return 1.f;
        }
        // Bullet gives the normal in the world or in the hit object's frame, as the flag says; in
        // the latter case it is rotated out.
        btVector3 Normal = bNormalInWorldSpace
                               ? R.m_hitNormalLocal
                               : R.m_hitCollisionObject->getWorldTransform().getBasis() * R.m_hitNormalLocal;
        Normal.safeNormalize();
        // Touching at the start while moving away or along the surface is no hit (a slide along a
        // face must not catch on it however the normal rounds).
        if (R.m_hitFraction <= 1e-4f && Normal.dot(Delta) >= -1e-3f * Delta.length())
        {
            return 1.f;
        }
        FBulletHit H;
        H.Body = B->Id;
        H.Time = R.m_hitFraction;
        H.Location = Start + Delta * R.m_hitFraction;
        H.ImpactPoint = R.m_hitPointLocal * ToCm;
        H.ImpactNormal = Normal;
        H.Normal = Normal;
        H.bBlocking = Scene->ResponseFor(*B, *Query) == 2;
        // For a compound shape Bullet reports the child's index in m_triangleIndex.
        const int Child = R.m_localShapeInfo ? R.m_localShapeInfo->m_triangleIndex : -1;
        if (B->ChildItems.size() == 1)
        {
            H.Item = B->ChildItems[0];
        }
        else if (Child >= 0 && Child < static_cast<int>(B->ChildItems.size()))
        {
            H.Item = B->ChildItems[Child];
        }
        Hits->push_back(H);
        // Lowering the fraction lets Bullet skip what lies farther. Multi queries leave it alone
        // and rely on FinishHits to cut the list.
        if (!Query->bMulti && H.bBlocking && R.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = R.m_hitFraction;
        }
        return R.m_hitFraction;
    }
};

bool FBulletScene::Overlap(const FBulletQueryShape& Shape, const btTransform& Pose, const FBulletQuery& Query,
                           bool bAny, std::vector<FBulletHit>& OutHits) const
{
    OutHits.clear();
    std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
    // A shape without thickness has no volume to overlap with.
    if (Shape.IsLine())
    {
        return false;
    }
    btCollisionObject Object;
    Object.setCollisionShape(QueryShape.get());
    // The pose is in centimetres; the query object lives in Bullet's metres.
    Object.setWorldTransform(ScaleTransform(Pose, ToM));
    FBulletContactCallback Callback;
    Callback.Scene = this;
    Callback.Query = &Query;
    Callback.QueryObject = &Object;
    World->contactTest(&Object, Callback);
    for (const auto& F : Callback.Found)
    {
        if (F.Response == 0)
        {
            continue;
        }
        FBulletHit H;
        H.Body = F.Body->Id;
        H.Time = 0.f;
        H.Item = F.Item;
        H.bBlocking = Query.bObjectQuery || F.Response == 2;
        H.ImpactPoint = F.Point;
        H.Location = Pose.getOrigin();
        H.Normal = F.Normal;
        H.ImpactNormal = F.Normal;
        // A contact across a gap has a negative depth; it is still reported, with depth 0.
        H.PenetrationDepth = std::max(F.Depth, 0.f);
        OutHits.push_back(H);
        // The contact test has finished by now, so bAny just keeps the first entry. The list is in
        // the order the contacts were found, not sorted by FinishHits.
        if (bAny)
        {
            break;
        }
    }
    return !OutHits.empty();
}

bool FBulletScene::Sweep(const FBulletQueryShape& Shape, const btQuaternion& Rotation, const btVector3& Start,
                         const btVector3& End, const FBulletQuery& Query, std::vector<FBulletHit>& OutHits) const
{
    OutHits.clear();
    // Decided before a Bullet shape is made; the rotation means nothing to a line.
    if (Shape.IsLine())
    {
        return LineTrace(Start, End, Query, OutHits);
    }
    std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
    const btVector3 Delta = End - Start;

    // Bodies the shape starts inside are hits at time 0 with the way out.
    std::vector<const FBody*> Skip;
    if (Query.bFindInitialOverlaps)
    {
        btCollisionObject Object;
        Object.setCollisionShape(QueryShape.get());
        Object.setWorldTransform(btTransform(Rotation, Start * ToM));
        FBulletContactCallback Callback;
        Callback.Scene = this;
        Callback.Query = &Query;
        Callback.QueryObject = &Object;
        World->contactTest(&Object, Callback);
        for (const auto& F : Callback.Found)
        {
            // Contacts no deeper than 0.01 cm are left to the sweep, so a shape resting on a
            // surface does not count as stuck in it and can slide along.
            if (F.Depth <= PenetrationReport || F.Response == 0)
            {
                continue;
            }
            if (!Query.bMulti && !Query.bObjectQuery && F.Response != 2)
            {
                continue;
            }
            FBulletHit H;
            H.Body = F.Body->Id;
            H.Time = 0.f;
            H.Location = Start;
            H.ImpactPoint = F.Point;
            H.Normal = F.Normal;
            H.ImpactNormal = F.Normal;
            H.bStartPenetrating = true;
            H.PenetrationDepth = F.Depth;
            H.bBlocking = F.Response == 2;
            H.Item = F.Item;
            OutHits.push_back(H);
            Skip.push_back(F.Body);
        }
    }
    // A sweep without movement reports just the bodies it starts inside.
    if (Delta.length2() >= 1e-8f)
    {
        FBulletSweepCallback Callback;
        Callback.Scene = this;
        Callback.Query = &Query;
        Callback.Skip = &Skip;
        Callback.Start = Start;
        Callback.Delta = Delta;
        Callback.Hits = &OutHits;
        // The same rotation at both ends makes this a pure translation, which the Location worked
        // out from Start and Delta depends on.
        World->convexSweepTest(QueryShape.get(), btTransform(Rotation, Start * ToM), btTransform(Rotation, End * ToM),
                               Callback, 0.f);
    }
    // The shape's own normal at the contact: from the contact to the nearest point of its core.
    for (FBulletHit& H : OutHits)
    {
        // These keep the contact normal, which is the way out of the body.
        if (H.bStartPenetrating)
        {
            continue;
        }
        btVector3 Core = H.Location;
        if (Shape.Kind == EBulletShape::Capsule)
        {
            const btVector3 Axis = btMatrix3x3(Rotation).getColumn(2);
            // The core of a capsule is its axis segment. With Radius 34 and HalfHeight 88, L is
            // 54, so a contact 80 cm up the axis uses the point at 54, the centre of the upper
            // cap.
            const float L = std::max(Shape.HalfHeight - Shape.Radius, 0.f);
            const float S = std::clamp((H.ImpactPoint - H.Location).dot(Axis), -L, L);
            Core = H.Location + Axis * S;
        }
        // A box has no such core, so its Normal remains equal to ImpactNormal.
        if (Shape.Kind != EBulletShape::Box)
        {
            btVector3 N = Core - H.ImpactPoint;
            // A contact practically on the core gives no direction, so the normal from the sweep
            // stays.
            if (N.length2() > 1e-8f)
            {
                H.Normal = N.normalized();
            }
        }
    }
    // Sorting puts the hits from the start, at time 0, ahead of later ones, so a single channel
    // query that starts inside a blocking body returns such a body.
    FinishHits(OutHits, Query);
    if (Query.bObjectQuery)
    {
        return !OutHits.empty();
    }
    return std::any_of(OutHits.begin(), OutHits.end(), [](const FBulletHit& H) { return H.bBlocking; });
}
