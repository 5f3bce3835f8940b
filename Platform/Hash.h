#pragma once
// Hash: an int-keyed table of doubly linked nodes hanging from a fixed power-of-two bucket array.
// It owns the objects it holds. Equal keys are not merged: a second Insert of a key adds a second
// node, which Find reaches only once the first is deleted. No locking inside.
#include <cassert>
#include <cstdint>

#include "Platform/Chain.h"
#include "Platform/MemoryManager.h"

// What Hash::Delete does with the value of the removed node.
enum eDeleteType
{
    eDelete_Keep = 0,         // nothing: the caller keeps the object
    eDelete_Delete = 1,       // `delete` (object made with `new`)
    eDelete_Free = 2,         // MemoryManager::Free without running the destructor
    eDelete_DestructFree = 3, // destructor, then MemoryManager::Free of the storage
};

template <typename T> class Hash
{
public:
    struct Node
    {
        Node* m_pPrev;
        Node* m_pNext;
        uint32_t m_key;
        T* m_pObj;
    };

    struct Bucket
    {
        Node* m_pFirst;
        Node* m_pLast;
    };

    Bucket* m_pHashingTable; // m_HashingMask + 1 buckets on the engine heap
    int32_t m_HashingMask;   // bucket count - 1
    int32_t m_Count;         // nodes in the table

    // bucketCount: a power of two, fixed for the table's life.
    explicit Hash(int32_t bucketCount)
    {
        assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0);
        m_HashingMask = bucketCount - 1;
        m_Count = 0;
        m_pHashingTable = static_cast<Bucket*>(
            MemoryManager::Alloc(uint64_t(bucketCount) * sizeof(Bucket), __FILE__, __LINE__, true));
    }

    ~Hash()
    {
        Clear();
        MemoryManager::Free(m_pHashingTable);
        m_pHashingTable = nullptr;
    }

    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Appends (key, value) at the end of the key's bucket; the table takes ownership of value.
    void Insert(uint32_t key, T* value)
    {
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        node->m_key = key;
        node->m_pObj = value;
        Bucket& bucket = m_pHashingTable[key & uint32_t(m_HashingMask)];
        node->m_pPrev = bucket.m_pLast;
        if (bucket.m_pLast)
            bucket.m_pLast->m_pNext = node;
        else
            bucket.m_pFirst = node;
        bucket.m_pLast = node;
        ++m_Count;
    }

    // The value of the first node added with `key`, or null. The table keeps ownership.
    T* Find(uint32_t key) const
    {
        Node* node = FindNode(key);
        return node ? node->m_pObj : nullptr;
    }

    // Removes the first node with `key` and disposes of its value as `how` says.
    // False when no node has the key.
    bool Delete(uint32_t key, eDeleteType how)
    {
        Node* node = FindNode(key);
        if (!node) return false;
        Bucket& bucket = m_pHashingTable[key & uint32_t(m_HashingMask)];
        Chain_Unlink(node, bucket.m_pFirst, bucket.m_pLast);

        T* value = node->m_pObj;
        switch (how)
        {
        case eDelete_Keep:
            break;
        case eDelete_Delete:
            delete value;
            break;
        case eDelete_Free:
            MemoryManager::Free(value);
            break;
        case eDelete_DestructFree:
            if (value)
            {
                value->~T();
                MemoryManager::Free(value);
            }
            break;
        }
        MemoryManager::Free(node);
        --m_Count;
        return true;
    }

    // Removes every node, deleting each value, buckets from the last to the first.
    void Clear()
    {
        for (int32_t b = m_HashingMask; b >= 0; --b)
        {
            Node* node = m_pHashingTable[b].m_pFirst;
            m_pHashingTable[b] = Bucket{nullptr, nullptr};
            while (node)
            {
                Node* next = node->m_pNext;
                delete node->m_pObj;
                MemoryManager::Free(node);
                --m_Count;
                node = next;
            }
        }
    }

private:
    Node* FindNode(uint32_t key) const
    {
        for (Node* node = m_pHashingTable[key & uint32_t(m_HashingMask)].m_pFirst; node; node = node->m_pNext)
        {
            if (node->m_key == key) return node;
        }
        return nullptr;
    }
};
