// Random object graphs against a shadow graph: random stores and drops through the public store
// paths, random collections of every generation with and without the collector thread. No
// collection may free an object reachable from the global object or from a dead struct whose
// dispose method is due; a full collection frees everything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Properties.h"
#include "support/ObjectWorld.h"

namespace
{
int g_randomDisposeCalls = 0;
void CountingDispose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ++g_randomDisposeCalls;
}

const char* const kNames[] = {"p0", "p1", "p2", "p3", "p4", "p5"};
constexpr int kSlots = 4;    // slot arrays of slotted structs
constexpr int kElements = 4; // elements written in arrays

struct ShadowNode
{
    QXObjectBase* object = nullptr;
    bool method = false;
    bool array = false;
    bool slotted = false;
    bool disposable = false;
    std::map<std::string, int> edges; // "p<n>" property, "s<n>" slot, "e<n>" element -> node id
    int boundSelf = -1;
    std::string text; // a string member, "" for none
};

class ShadowGraph
{
public:
    std::map<int, ShadowNode> nodes; // live nodes by id; 0 is the global object
    std::set<int> globals;           // members of the global-object container
    int nextId = 1;

    explicit ShadowGraph(std::mt19937& random) : m_random(random)
    {
        nodes[0].object = g_pGlobal;
        g_pGlobal->Add("id", 0.0, 0);
    }

    int RandomNode()
    {
        auto it = nodes.begin();
        std::advance(it, std::uniform_int_distribution<int>(0, int(nodes.size()) - 1)(m_random));
        return it->first;
    }

    int Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(m_random) < percent; }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // A value referring to the node, as a script holds it (no reference taken here).
    RValue ValueOf(int id)
    {
        RValue value = ObjectValueOf(nodes[id].object);
        if (nodes[id].array) value.kind = VALUE_ARRAY;
        return value;
    }

    void NewStruct()
    {
        int id = nextId++;
        ShadowNode& node = nodes[id];
        node.slotted = Chance(25);
        node.object =
            QXObjectBase::Alloc(node.slotted ? kSlots : 0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, node.slotted);
        node.object->Add("id", double(id), 0);
        if (Chance(40))
        {
            node.text = "text of " + std::to_string(id);
            node.object->Add("text", node.text.c_str(), 0);
        }
        if (!node.slotted && Chance(20))
        {
            int methodId = nextId++;
            ShadowNode& method = nodes[methodId];
            auto* reference = new CScriptRef(0, VALUE_UNSET);
            reference->m_routine = CountingDispose;
            reference->Add("id", double(methodId), 0);
            method.object = reference;
            method.method = true;
            nodes[id].object->Add("dispose", reference, 0);
            nodes[id].object->m_getOwnProperty = JS_DefaultGetOwnProperty; // as the object model's structs
            nodes[id].disposable = true;
        }
    }

    // A new array, stored at once somewhere (or dropped, left as garbage).
    void NewArray()
    {
        int id = nextId++;
        ShadowNode& node = nodes[id];
        node.array = true;
        RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
        array->Add("id", double(id), 0);
        node.object = array;
        RValue maker = ValueOf(id);
        if (Chance(80)) StoreValue(RandomNode(), id);
        FREE_RValue(&maker); // the maker's reference
    }

    void NewMethodWithBoundSelf()
    {
        int target = RandomNode();
        int id = nextId++;
        ShadowNode& node = nodes[id];
        auto* reference = new CScriptRef(0, VALUE_UNSET);
        reference->Add("id", double(id), 0);
        reference->SetBoundSelf(ValueOf(target));
        node.object = reference;
        node.method = true;
        node.boundSelf = target;
    }

    // Writes `value` where compiled code would: an element of an array, a slot (with the owner
    // on the context stack) or a property; returns the edge name.
    std::string Write(int from, RValue* value)
    {
        ShadowNode& node = nodes[from];
        if (node.array && Chance(70))
        {
            int index = Below(kElements);
            RValue view = ValueOf(from);
            SET_RValue_Array(&view, value, index);
            return "e" + std::to_string(index);
        }
        if (node.slotted && Chance(50))
        {
            int slot = Below(kSlots);
            ContextStackScope context(node.object);
            ASSIGN_RValue(&node.object->m_slots[slot], value);
            return "s" + std::to_string(slot);
        }
        const char* name = kNames[Below(6)];
        if (KIND_RValue(value) == VALUE_OBJECT && Chance(50))
            node.object->Add(name, value->pObj, 0);
        else
            node.object->Add(name, *value, 0);
        return name;
    }

    void StoreValue(int from, int to)
    {
        RValue value = ValueOf(to);
        nodes[from].edges[Write(from, &value)] = to;
    }

    void Store() { StoreValue(RandomNode(), RandomNode()); }

    void Drop()
    {
        int from = RandomNode();
        RValue number;
        number.val = 1.0;
        number.flags = 0;
        number.kind = VALUE_REAL;
        nodes[from].edges.erase(Write(from, &number));
    }

    // The value the edge names on the object.
    const RValue* Held(const ShadowNode& node, const std::string& edge) const
    {
        int index = std::stoi(edge.substr(1));
        if (edge[0] == 'e')
        {
            auto* array = static_cast<RefDynamicArrayOfRValue*>(node.object);
            return index < Array_GetLength(array) ? Array_GetEntry(array, index) : nullptr;
        }
        if (edge[0] == 's') return &node.object->m_slots[index];
        return node.object->FindValue(edge.c_str());
    }

    // References the live nodes hold on each array.
    std::map<int, int> ArrayReferences() const
    {
        std::map<int, int> counts;
        for (const auto& [id, node] : nodes)
        {
            for (const auto& edge : node.edges)
                if (nodes.at(edge.second).array) ++counts[edge.second];
            if (node.boundSelf >= 0 && nodes.at(node.boundSelf).array) ++counts[node.boundSelf];
        }
        return counts;
    }

    void ToggleGlobal()
    {
        int id = RandomNode();
        if (globals.count(id))
        {
            RemoveGlobalObject(nodes[id].object);
            globals.erase(id);
        }
        else
        {
            AddGlobalObject(nodes[id].object);
            globals.insert(id);
        }
    }

    std::set<int> Reach(std::vector<int> from) const
    {
        std::set<int> seen;
        while (!from.empty())
        {
            int id = from.back();
            from.pop_back();
            if (!seen.insert(id).second) continue;
            const ShadowNode& node = nodes.at(id);
            for (const auto& edge : node.edges)
                from.push_back(edge.second);
            if (node.boundSelf >= 0) from.push_back(node.boundSelf);
        }
        return seen;
    }

    // What a collection must keep: what the roots reach, and what every dead struct with a
    // due dispose method reaches (itself included).
    std::set<int> Required() const
    {
        std::vector<int> roots(globals.begin(), globals.end());
        roots.push_back(0);
        std::set<int> required = Reach(roots);
        std::vector<int> due;
        for (const auto& [id, node] : nodes)
            if (node.disposable && !required.count(id) && !(node.object->m_flags & OBJECT_FLAG_DISPOSED))
                due.push_back(id);
        for (int id : Reach(due))
            required.insert(id);
        return required;
    }

    // Checks the required nodes against the objects, then forgets the nodes the collection freed.
    void CheckAfterCollection(const std::set<int>& required, bool exact)
    {
        std::set<QXObjectBase*> registered;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (g_slotObjects.m_objects[i]) registered.insert(g_slotObjects.m_objects[i]);
        for (int id : required)
        {
            const ShadowNode& node = nodes.at(id);
            ASSERT_TRUE(registered.count(node.object)) << "node " << id << " was freed while reachable";
            RValue* idValue = node.object->FindValue("id");
            ASSERT_TRUE(idValue && KIND_RValue(idValue) == VALUE_REAL) << "node " << id;
            ASSERT_EQ(idValue->val, double(id));
            for (const auto& [name, to] : node.edges)
            {
                const RValue* member = Held(node, name);
                ASSERT_TRUE(member) << "node " << id << "." << name;
                ASSERT_EQ(KIND_RValue(member), uint32_t(nodes.at(to).array ? VALUE_ARRAY : VALUE_OBJECT));
                ASSERT_EQ(member->pObj, nodes.at(to).object) << "node " << id << "." << name;
            }
            if (!node.text.empty())
            {
                RValue* text = node.object->FindValue("text");
                ASSERT_TRUE(text && KIND_RValue(text) == VALUE_STRING);
                ASSERT_EQ(std::string(RValue_Text(text)), node.text);
            }
            if (node.boundSelf >= 0)
            {
                ASSERT_EQ(static_cast<CScriptRef*>(node.object)->m_boundSelf.pObj,
                          nodes.at(node.boundSelf).object);
            }
        }
        for (auto it = nodes.begin(); it != nodes.end();)
        {
            if (registered.count(it->second.object))
            {
                ++it;
                continue;
            }
            ASSERT_FALSE(required.count(it->first));
            it = nodes.erase(it);
        }
        // Dead holders may still have their references released later; once drained, exactly.
        for (const auto& [id, count] : ArrayReferences())
        {
            int32_t references = Array_GetRef(static_cast<RefDynamicArrayOfRValue*>(nodes.at(id).object));
            if (exact)
                ASSERT_EQ(references, count) << "array " << id;
            else
                ASSERT_GE(references, count) << "array " << id;
        }
        // Registered objects the shadow does not know: only the container.
        if (exact)
        {
            ASSERT_EQ(registered.size(), nodes.size() + 1) << "a full collection left garbage";
        }
    }

private:
    std::mt19937& m_random;
};

void RunRandomGraph(uint32_t seed, int operations)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    g_fIsJSProject = true;
    ShadowGraph graph(random);
    for (int step = 0; step < operations; ++step)
    {
        int pick = std::uniform_int_distribution<int>(0, 99)(random);
        if (pick < 20)
            graph.NewStruct();
        else if (pick < 25)
            graph.NewArray();
        else if (pick < 30)
            graph.NewMethodWithBoundSelf();
        else if (pick < 65)
            graph.Store();
        else if (pick < 85)
            graph.Drop();
        else if (pick < 90)
            graph.ToggleGlobal();
        else
        {
            if (graph.Chance(10)) g_TargetMultithreadedGC = !g_TargetMultithreadedGC;
            std::set<int> required = graph.Required();
            DoGenerationalGC(std::uniform_int_distribution<int>(-1, 3)(random));
            graph.CheckAfterCollection(required, false);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        std::set<int> required = graph.Required();
        DoFullGC();
        graph.CheckAfterCollection(required, true);
        if (testing::Test::HasFatalFailure()) return;
    }
}

using RandomGraph = ObjectWorld;
} // namespace

TEST_F(RandomGraph, CollectionsFreeExactlyTheUnreachable)
{
    std::vector<uint32_t> seeds = {1, 2, 3, 4};
    if (const char* chosen = std::getenv("QX_GC_SEED"))
        seeds = {uint32_t(std::strtoul(chosen, nullptr, 10))};
    else
        seeds.push_back(std::random_device{}());
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        if (i > 0)
        {
            ObjectWorld_Stop();
            ObjectWorld_Start(false);
        }
        RunRandomGraph(seeds[i], 4000);
        if (HasFatalFailure()) return;
    }
}
