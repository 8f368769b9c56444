/*
 * Links a document to its layout and data children and passes work along those links. Adding a
 * child puts it in the document's LChilds or DChilds and tells it its container or master; notices
 * then go up to the parent's ICallBack, while scans and cleanup go down the lists. The lists and
 * parent links are held by the document object, and only the guard of the relations scan is kept
 * here.
 */
#include "client/document/doctree.h"

#include "client/document/docobject.h"

namespace qel {

DocTree::DocTree(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

void DocTree::addLayoutChild(IQELDoc& child, IQELDoc* container)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.AddLO"));
    p.run([&] {
        m_doc.LChilds.add(child);
        child.SetContainer(container);
    });
}

// Takes the child off the list without calling SetContainer; remove is the function that also
// clears the link.
void DocTree::removeLayoutChild(IQELDoc& child)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.RemoveLO"));
    p.run([&] { m_doc.LChilds.remove(DocChildren::keyOf(child.GetUID())); });
}

void DocTree::addDataChild(IQELDoc& child, IQELDoc* master)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.AddDO"));
    p.run([&] {
        m_doc.DChilds.add(child);
        child.SetMaster(master);
    });
}

void DocTree::remove(int32_t uid)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.Remove"));
    p.setErrorAction(action::GoOn);
    const QString key = DocChildren::keyOf(uid);
    // The uid is tried in both lists, because one participant can be a layout child and a data
    // child of the same document.
    p.run([&] {
        p.step([&] {
            if (IQELDoc* child = m_doc.LChilds.item(key))
                child->SetContainer(nullptr);
            m_doc.LChilds.remove(key);
        });
        // The data child goes whether or not the layout child did, also
        // when it fails to let go.
        p.step([&] {
            if (IQELDoc* child = m_doc.DChilds.item(key))
                child->SetMaster(nullptr);
        });
        m_doc.DChilds.remove(key);
    });
}

bool DocTree::notifyContainer(const QString& notice)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.NotifyContainer"));
    return p.run(false, [&] {
        IQELDoc* c = m_doc.Container.lock().get();
        return c ? c->ICallBack(m_doc.ISDObject.lock().get(), notice) : false;
    });
}

bool DocTree::notifyMaster(const QString& notice)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.NotifyMaster"));
    return p.run(false, [&] {
        IQELDoc* m = m_doc.Master.lock().get();
        return m ? m->ICallBack(m_doc.ISDObject.lock().get(), notice) : false;
    });
}

bool DocTree::scanChanged()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ScanChanged"));
    return p.run(false, [&] {
        for (IQELDoc* child : m_doc.LChilds.items()) {
            DocObjectPtr d = child->DocOB();
            if (d && (d->isChanged || d->isAddNew))
                return true;
        }
        return false;
    });
}

bool DocTree::scanRelations()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ScanRelations"));
    return p.run(false, [&] {
        // Data links can form a ring. If A scans its data child B and B's scan leads back to A,
        // this second entry finds the flag up and answers True, which B and then the first scan of
        // A pass on; without the flag the calls would never end.
        if (m_relationsScan) {
            m_relationsScan = false;
            return true;
        }
        m_relationsScan = true;
        // The guard is down again on every way out.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{m_relationsScan};
        for (IQELDoc* child : m_doc.DChilds.items())
            if (child->ScanRelations())
                return true;
        return false;
    });
}

void DocTree::cleanupChildren(Proc& p)
{
    // A child that removed itself meanwhile is not removed twice, and one
    // that fails is dropped all the same, so the loop always ends.
    DocChildren& layout = m_doc.LChilds;
    while (layout.Count() > 0) {
        // The key is taken before Cleanup runs: if the child removes itself there, asking for the
        // first key afterwards would name its sibling, which would be dropped without being
        // cleaned up.
        const QString key = layout.firstKey();
        if (IQELDoc* first = layout.first())
            p.step([&] { first->Cleanup(); });
        layout.remove(key);
    }
    m_doc.DChilds.clear();
}

}  // namespace qel
