// Collision tracking and the collision event phase: the tree, its dirty and test lists, the
// rebuilds, and the phase that finds and processes the pairs.
#include "Files/Run/Run_Handle_Collision.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"

CollisionTree* g_tree = nullptr;
int32_t g_callbacks = 0;
int32_t g_collisions = 0;

namespace
{
// The figure handed to the tree's constructor each time NewTree makes a tree.
constexpr int kTreeBlockNodes = 1024;

// An intrusive, circular, doubly linked list of instances through one of their collision links.
// Inserting puts the instance at the head (an instance already listed moves there).
struct CollisionList
{
    // The sentinel of the ring: with no instance listed both its links lead back to itself, so
    // linking and unlinking need no null checks. Its address also serves as the list's identity in
    // each member's owner field.
    HandledLink head;
    int which; // the instance's link: 0 dirty, 1 test

    bool Empty() const { return head.next == &head; }

    static CInstance* Owner(HandledLink* link, int which)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        // An instance holds its links in an array, so the link for `which` 1 lies one HandledLink
        // further in than the one for 0. Subtracting that offset from a link gives its instance,
        // which holds only for links inside an instance: the sentinel must not be passed, hence
        // the Empty test in First.
        const size_t offset = offsetof(CInstance, m_collisionLinks) + size_t(which) * sizeof(HandledLink);
#pragma GCC diagnostic pop
        return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - offset);
    }

    CInstance* First()
    {
        return Empty() ? nullptr : Owner(head.next, which);
    }

    void Unlink(CInstance* instance)
    {
        HandledLink& link = instance->m_collisionLinks[which];
        // The owner field tells whether the instance is in this very list, which makes the call
        // harmless for one that is not.
        if (link.owner != &head) return;
        link.previous->next = link.next;
        link.next->previous = link.previous;
        HandledLink_Reset(&link);
    }

    void InsertAtHead(CInstance* instance)
    {
        // Leaves an old place first; linking a listed instance again would break the ring around
        // its former neighbours.
        Unlink(instance);
        HandledLink& link = instance->m_collisionLinks[which];
        link.next = head.next;
        link.previous = &head;
        // Must come before head.next is overwritten, as it still needs the old first link. In an
        // empty list that is the sentinel, whose previous then becomes the new link.
        head.next->previous = &link;
        head.next = &link;
        link.owner = &head;
    }

    void Clear()
    {
        // Unlinks one by one instead of just resetting the sentinel, so that no instance keeps an
        // owner mark for a list it has left.
        while (CInstance* instance = First())
            Unlink(instance);
    }
};

// Each sentinel starts linked to itself, the empty state. As the ring holds its address, a list
// must stay where it is and not be copied.
CollisionList s_dirty_list{{&s_dirty_list.head, &s_dirty_list.head, nullptr}, 0};
CollisionList s_test_list{{&s_test_list.head, &s_test_list.head, nullptr}, 1};

// A pair found in the phase: the searching instance first.
struct SCollision
{
    CInstance* a;
    CInstance* b;
};
// Filled while the tree is searched and worked through afterwards, so no event code runs inside a
// search.
std::vector<SCollision> s_collisions;
// The number of the current search round. An instance carrying it has finished its own search in
// this round; Handle raises it once the searches are over.
int32_t s_collisionTestNumber = 0;

CollisionTree::Rect TreeRect(const tagQXRECT& box)
{
    // A box may have its sides swapped: left 40 and right 10 become min 10 and max 40.
    return {{std::min(box.left, box.right), std::min(box.top, box.bottom)},
            {std::max(box.left, box.right), std::max(box.top, box.bottom)}};
}

bool SameRect(const CollisionTree::Rect& a, const CollisionTree::Rect& b)
{
    return a.m_min[0] == b.m_min[0] && a.m_min[1] == b.m_min[1] && a.m_max[0] == b.m_max[0] &&
           a.m_max[1] == b.m_max[1];
}

void NewTree()
{
    // Drops every entry at once but leaves the instances' in-tree flags alone, so a caller that
    // goes on using those instances has to clear them, as Rebuild does.
    delete g_tree;
    g_tree = new CollisionTree(kTreeBlockNodes);
}

uint32_t TypeFlags(const CInstance* instance)
{
    // Without an object the answer is 0, so such an instance fails every test of a type flag.
    return instance->m_pObject ? instance->m_pObject->m_Flags : 0;
}

bool Solid(const CInstance* instance)
{
    return (instance->m_InstFlags & INSTANCE_SOLID) != 0;
}

bool Tracked(const CInstance* instance)
{
    return (TypeFlags(instance) & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED)) || Solid(instance) ||
           g_fast_collision_add_all_objects;
}

// Takes an entered instance's entry out of the tree: by `rect`, and when that finds nothing by
// the cover of the whole root, which reaches every entry. An instance not found is left out.
void TreeRemove(CInstance* instance, const CollisionTree::Rect& rect)
{
    // False means the entry was found and removed; true leads to the slower second try, for an
    // entry stored under another box than the one given.
    if (!g_tree->RemoveRect(&rect, instance, &g_tree->m_root)) return;
    const CollisionTree::Rect cover = CollisionTree::NodeCover(g_tree->m_root);
    g_tree->RemoveRect(&cover, instance, &g_tree->m_root);
}

void TreeInsert(CInstance* instance, const CollisionTree::Rect& rect)
{
    CollisionTree::Branch branch{};
    branch.m_rect = rect;
    branch.m_data = instance;
    // Level 0 is the leaf level, where instances are held. There is no check for an existing
    // entry, so callers test the in-tree flag or remove the old entry first.
    g_tree->InsertRect(branch, &g_tree->m_root, 0);
    instance->m_InstFlags |= INSTANCE_IN_COLLISION_TREE;
}

void MarkDirty(CInstance* instance)
{
    const uint32_t flags = TypeFlags(instance);
    if (!(flags & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED)) && !Solid(instance)) return;
    s_dirty_list.InsertAtHead(instance);
    // Dirty instances of other types only get their entry refreshed; those in a collision pair
    // must look for partners as well.
    if (flags & OBJECT_TYPE_COLLISION_PAIR) s_test_list.InsertAtHead(instance);
}

void Update(CInstance* instance, tagQXRECT& oldBox)
{
    const bool entered = (instance->m_InstFlags & INSTANCE_IN_COLLISION_TREE) != 0;
    // Keeps instances that are marked or deactivated from being entered; one that is already in
    // the tree still has its entry moved.
    if (!entered && (instance->Marked() || instance->Deactivated())) return;
    if (!(TypeFlags(instance) & OBJECT_TYPE_MAY_COLLIDE) || !Tracked(instance)) return;
    if (!g_tree) NewTree();
    const CollisionTree::Rect before = TreeRect(oldBox), now = TreeRect(instance->m_bbox);
    if (entered)
    {
        if (SameRect(before, now)) return;
        // The entry is stored under the old box, so it is looked up by that. For a move from
        // 10..20 to 15..25 on one axis, 10..20 is removed and 15..25 entered.
        TreeRemove(instance, before);
    }
    TreeInsert(instance, now);
}

void Remove(CInstance* instance)
{
    if (g_tree && (instance->m_InstFlags & INSTANCE_IN_COLLISION_TREE))
        TreeRemove(instance, TreeRect(instance->m_bbox));
    instance->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
    // Both lists hold plain links into the instance, so it must be off them before it goes away.
    s_dirty_list.Unlink(instance);
    s_test_list.Unlink(instance);
}

// A newly placed instance is in no tree. One that claims to be (its flags were copied from
// another instance) is taken out first, so it is entered under its own box and never twice.
void Insert(CInstance* instance)
{
    if (!g_tree) NewTree();
    if (instance->m_InstFlags & INSTANCE_IN_COLLISION_TREE)
    {
        TreeRemove(instance, TreeRect(instance->m_bbox));
        instance->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
    }
    // With the flag clear, the box computed here reaches Update as that of an instance not yet
    // entered, and goes in without a search for an old entry.
    instance->Compute_BoundingBox(true);
    // Pair types search in the next phase even if they never move after being placed.
    if (TypeFlags(instance) & OBJECT_TYPE_COLLISION_PAIR) s_test_list.InsertAtHead(instance);
}

void Rebuild(bool clearQueriedFlags)
{
    NewTree();
    if (!Run_Room) return;
    // Done before the instances are walked, because MarkDirty and Tracked read these type flags.
    if (clearQueriedFlags)
    {
        for (int32_t index = 0; index < g_ObjectNumber; ++index)
            if (CObjectVT* type = Object_GetType(index)) type->m_Flags &= ~OBJECT_TYPE_QUERIED;
    }
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
    {
        // The old tree is gone, so the flag must go before the box is computed: Update would
        // otherwise take an unchanged box for an entry already in place and return without
        // entering it.
        instance->m_InstFlags = (instance->m_InstFlags & ~INSTANCE_IN_COLLISION_TREE) | INSTANCE_BBOX_DIRTY;
        MarkDirty(instance);
        if (!instance->Marked() && !instance->Deactivated() &&
            (TypeFlags(instance) & OBJECT_TYPE_MAY_COLLIDE))
            instance->Compute_BoundingBox(true);
    }
    // Deactivated instances are not entered again, but their flags still spoke of the deleted
    // tree.
    for (CInstance* instance = Run_Room->m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
        instance->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
}

void DestroyTree()
{
    delete g_tree;
    g_tree = nullptr;
}

bool TreeExists()
{
    return g_tree != nullptr;
}

void Clean()
{
    NewTree();
    s_dirty_list.Clear();
    s_test_list.Clear();
}

bool HasCollisionEvent(CInstance* self, const CInstance* with)
{
    return self->m_pObject && self->m_pObject->HasEventRecursive(EVENT_COLLISION, with->m_ObjectIndex);
}

// The pair callback of the phase: records (searcher, found) unless the found instance is the
// searcher, already searched in this phase (the pair was recorded then), or neither has a
// collision event with the other. Always goes on.
bool collisionResult(CInstance* found, void* context)
{
    auto* searcher = static_cast<CInstance*>(context);
    ++g_callbacks;
    // The searcher's own entry overlaps its box, hence the first test. For the second: A searches,
    // records (A, B) and is stamped; when B searches later it finds A with the current number and
    // skips it, so the pair is handled once.
    if (found == searcher || found->m_CollisionTestNumber == s_collisionTestNumber) return true;
    if (!HasCollisionEvent(searcher, found) && !HasCollisionEvent(found, searcher)) return true;
    s_collisions.push_back({searcher, found});
    return true;
}

void BackToPrevious(CInstance* instance)
{
    instance->SetPosition(instance->m_xprevious, instance->m_yprevious);
    CInstancePathAndTimeline* path = instance->m_pPathAndTimeline;
    // The place on the path goes back too, or the path would carry on from the position just
    // undone.
    if (path && path->m_pathIndex >= 0) path->m_pathPosition = path->m_pathPositionPrevious;
}

void processCollision(CInstance* a, CInstance* b)
{
    // Tested again because the events of earlier pairs may have moved or deactivated either one
    // since the search.
    if (a->Deactivated() || b->Deactivated() || !a->Collision_Instance(b, true, false)) return;
    ++g_collisions;
    // The test list was emptied before the pairs are processed, so this entry is for the next
    // phase: `b` searches again then, even if it stands still.
    if (TypeFlags(b) & OBJECT_TYPE_COLLISION_PAIR) s_test_list.InsertAtHead(b);
    // With a solid one involved both step back before the events run, so event code sees them
    // where they were before they met.
    if (Solid(a) || Solid(b))
    {
        BackToPrevious(a);
        BackToPrevious(b);
    }
    Perform_Event(a, b, EVENT_COLLISION, b->m_ObjectIndex);
    Perform_Event(b, a, EVENT_COLLISION, a->m_ObjectIndex);
    // Solidity is read afresh, since the events may have changed it.
    if (!Solid(a) && !Solid(b)) return;
    a->Adapt_Path();
    b->Adapt_Path();
    // After the events the two try their motion again: from x 100 with hspeed 4 to 104. If they
    // still meet there, both return to their previous positions.
    a->SetPosition(a->m_x + a->m_hspeed, a->m_y + a->m_vspeed);
    b->SetPosition(b->m_x + b->m_hspeed, b->m_y + b->m_vspeed);
    if (!a->Collision_Instance(b, true, true)) return;
    BackToPrevious(a);
    BackToPrevious(b);
}

bool AnimatedPrecise(const CInstance* instance)
{
    if (!(instance->m_InstFlags & INSTANCE_PRECISE_BBOX)) return false;
    const CSprite* sprite = instance->GetMaskSprite();
    // A single frame gives a mask that cannot change by animation, so two frames are the least
    // that count.
    return sprite && sprite->m_numFrames >= 2;
}

void Handle()
{
    s_collisions.clear();
    // Precise instances with several frames search again next phase: their mask may change
    // without their box changing.
    static std::vector<CInstance*> again;
    again.clear();
    if (g_tree)
    {
        // Moved instances must be entered under their present boxes before anything is searched.
        UpdateTree();
        while (CInstance* instance = s_test_list.First())
        {
            if (!instance->Marked() && !instance->Deactivated())
            {
                int count = 0;
                const CollisionTree::Rect rect = TreeRect(instance->m_bbox);
                g_tree->Search(g_tree->m_root, &rect, count, collisionResult, instance);
                if (AnimatedPrecise(instance)) again.push_back(instance);
                // Stamped after its own search, so later searchers leave out pairs with this
                // instance.
                instance->m_CollisionTestNumber = s_collisionTestNumber;
            }
            // Also reached for skipped instances; the loop ends only because each pass takes its
            // instance off the list.
            s_test_list.Unlink(instance);
        }
    }
    // Makes every stamp of this round out of date before the events run, so the next round starts
    // with none valid.
    ++s_collisionTestNumber;
    g_callbacks = 0;
    g_collisions = 0;
    // Matters when there is no tree, as the search loop that empties the list has then not run.
    s_test_list.Clear();
    // Put back before the events, so an instance an event removes is also unlinked from the test
    // list, and `again` is not read after event code has run.
    for (CInstance* instance : again)
        s_test_list.InsertAtHead(instance);
    for (const SCollision& pair : s_collisions)
        processCollision(pair.a, pair.b);
}

// Filled by position, so the order must follow the members of CollisionHooks.
constexpr CollisionHooks kTreeHooks{MarkDirty,   Remove,     Update, Insert, Rebuild,
                                    DestroyTree, TreeExists, Clean,  Handle};
} // namespace

CollisionHooks CollisionTree_Hooks()
{
    return kTreeHooks;
}

void UpdateTree()
{
    while (CInstance* instance = s_dirty_list.First())
    {
        // Taken off before the skip test, so marked and deactivated instances leave the list as
        // well and the loop ends.
        s_dirty_list.Unlink(instance);
        if (instance->Marked() || instance->Deactivated()) continue;
        // A skeleton's box comes from its pose; the tree is told where the old box was.
        tagQXRECT oldBox = instance->m_bbox;
        // When no box can be had from the skeleton, the ordinary box computation takes over.
        if (instance->m_pSkeletonAnimation && instance->ComputeSkeletonBox())
            Update(instance, oldBox);
        else
            instance->Compute_BoundingBox(true);
    }
}

void CollisionTree_Enter(CInstance* instance)
{
    if (instance->m_InstFlags & INSTANCE_IN_COLLISION_TREE) return;
    if (!g_tree) NewTree();
    // Passing false keeps the computation from updating the tree; otherwise the instance would be
    // entered there and once more by TreeInsert.
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(false);
    TreeInsert(instance, TreeRect(instance->m_bbox));
}

bool CollisionTree_Search(const tagQXRECT& box, bool (*callback)(CInstance*, void*), void* context)
{
    if (!g_tree) return true;
    int count = 0;
    const CollisionTree::Rect rect = TreeRect(box);
    return g_tree->Search(g_tree->m_root, &rect, count, callback, context);
}

bool CollisionTree_SearchLine(float x, float y, float width, float height,
                              bool (*callback)(CInstance*, void*), void* context)
{
    if (!g_tree) return true;
    int count = 0;
    const CollisionTree::Line line{x, y, width, height};
    return g_tree->SearchLine(g_tree->m_root, &line, count, callback, context);
}

int32_t CollisionTree_RootLevel()
{
    return g_tree ? g_tree->m_root->m_level : 0;
}
