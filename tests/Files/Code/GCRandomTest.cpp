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

#include "support/ObjectWorld.h"

namespace
{
int g_randomDisposeCalls = 0;
void CountingDispose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ++g_randomDisposeCalls;
}

const char* const kNames[] = {"p0", "p1", "p2", "p3", "p4", "p5"};

struct ShadowNode
{
    QXObjectBase* object = nullptr;
    bool method = false;
    bool disposable = false;
    std::map<std::string, int> edges; // property -> node id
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

    void NewStruct()
    {
        int id = nextId++;
        ShadowNode& node = nodes[id];
        node.object = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        node.object->Add("id", double(id), 0);
        if (Chance(40))
        {
            node.text = "text of " + std::to_string(id);
            node.object->Add("text", node.text.c_str(), 0);
        }
        if (Chance(20))
        {
            int methodId = nextId++;
            ShadowNode& method = nodes[methodId];
            auto* reference = new CScriptRef(0, VALUE_UNSET);
            reference->m_routine = CountingDispose;
            reference->Add("id", double(methodId), 0);
            method.object = reference;
            method.method = true;
            nodes[id].object->Add("dispose", reference, 0);
            nodes[id].disposable = true;
        }
    }

    void NewMethodWithBoundSelf()
    {
        int target = RandomNode();
        int id = nextId++;
        ShadowNode& node = nodes[id];
        auto* reference = new CScriptRef(0, VALUE_UNSET);
        reference->Add("id", double(id), 0);
        reference->SetBoundSelf(ObjectValueOf(nodes[target].object));
        node.object = reference;
        node.method = true;
        node.boundSelf = target;
    }

    void Store()
    {
        int from = RandomNode();
        int to = RandomNode();
        const char* name = kNames[std::uniform_int_distribution<int>(0, 5)(m_random)];
        if (Chance(50))
            nodes[from].object->Add(name, ObjectValueOf(nodes[to].object), 0);
        else
            nodes[from].object->Add(name, nodes[to].object, 0);
        nodes[from].edges[name] = to;
    }

    void Drop()
    {
        int from = RandomNode();
        const char* name = kNames[std::uniform_int_distribution<int>(0, 5)(m_random)];
        nodes[from].object->Add(name, 1.0, 0);
        nodes[from].edges.erase(name);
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
                RValue* member = node.object->FindValue(name.c_str());
                ASSERT_TRUE(member && KIND_RValue(member) == VALUE_OBJECT);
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
        if (pick < 25)
            graph.NewStruct();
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
