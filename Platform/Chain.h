#pragma once
// Doubly linked chains whose nodes carry their own m_pPrev and m_pNext links and whose owner keeps
// the first and the last node (object type lists, room and layer lists, map entries, hash buckets).

// Takes `node` out of the chain that runs from `first` to `last`. The node's own links are left as
// they were: callers that keep the node clear them.
template <typename Node> inline void Chain_Unlink(Node* node, Node*& first, Node*& last)
{
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        first = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else
        last = node->m_pPrev;
}
