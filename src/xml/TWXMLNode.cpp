/*
 * Builds and prints XML trees of shared TWXMLNode objects that a TWXMLParserDelegate produces from
 * bytes or a file. A parent owns its children in a list, and each child also owns its next
 * sibling, while links to parent and previous sibling are weak, so no link cycle keeps a tree
 * alive. Linking uses weak_from_this, so nodes must be made through create. nextNode and
 * previousNode step one link at a time between first child, siblings and parent, and the text form
 * indents each node by its depth.
 */
#include "xml/TWXMLNode.h"

#include "xml/TWXMLParserDelegate.h"

#include <QFile>

#include <algorithm>

TWXMLNode::Ptr TWXMLNode::create(const QString &name, std::optional<QString> value)
{
    auto node = std::make_shared<TWXMLNode>(Passkey());
    node->m_name = name;
    node->m_value = std::move(value);
    return node;
}

TWXMLNode::~TWXMLNode()
{
    // Release a long sibling chain link by link: letting each node release the next would
    // nest one destructor per sibling.
    Ptr next = std::move(m_nextSibling);
    // The loop stops at the first sibling someone else still holds, such as a parent's child list,
    // and leaves that one to normal release.
    while (next && next.use_count() == 1)
        next = std::move(next->m_nextSibling);
}

TWXMLNode::Ptr TWXMLNode::xmlTreeFromData(const QByteArray &data)
{
    TWXMLParserDelegate delegate;
    if (!delegate.parse(data))
        return nullptr;
    return delegate.xmlTree();
}

TWXMLNode::Ptr TWXMLNode::xmlTreeFromFile(const QString &path)
{
    QFile file(path);
    // An empty path or a file that cannot be opened gives a null tree, the same as a parse
    // failure.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    return xmlTreeFromData(file.readAll());
}

void TWXMLNode::appendValue(QStringView piece)
{
    // The first piece turns an absent value into text, so a node that never gets text keeps no
    // value at all.
    if (m_value)
        m_value->append(piece);
    else
        m_value = piece.toString();
}

void TWXMLNode::setAttributes(Attributes attributes)
{
    // Sorted by name, so printed attributes come out in name order whatever the source order;
    // std::sort is not stable, so equal names may swap.
    std::sort(attributes.begin(), attributes.end(),
        [](const Ptr &a, const Ptr &b) { return a->name() < b->name(); });
    m_attributes = std::move(attributes);
}

TWXMLNode::Ptr TWXMLNode::attributeForName(QStringView name) const
{
    // A linear search that returns the first match.
    for (const Ptr &attribute : m_attributes) {
        if (attribute->name() == name)
            return attribute;
    }
    return nullptr;
}

void TWXMLNode::addChildNode(const Ptr &node)
{
    // A node linked to itself would hold itself for ever.
    if (!node || node.get() == this)
        return;
    // Depth is set only on the node added; any children it already holds keep their own depths.
    node->m_parent = weak_from_this();
    node->m_depthLevel = m_depthLevel + 1;
    if (!m_children.isEmpty()) {
        const Ptr &last = m_children.constLast();
        // The old last child now owns the new node; the new node refers back only weakly.
        last->m_nextSibling = node;
        node->m_previousSibling = last;
    }
    if (m_children.capacity() == 0)
        m_children.reserve(10);
    m_children.append(node);
}

void TWXMLNode::addSiblingNode(const Ptr &node)
{
    if (!node || node.get() == this)
        return;
    // With a parent, the node goes to the end of the parent's children, not right after this node;
    // without one it is spliced in directly after this node.
    if (const Ptr parent = m_parent.lock()) {
        parent->addChildNode(node);
        return;
    }
    node->m_nextSibling = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_previousSibling = node;
    m_nextSibling = node;
    node->m_previousSibling = weak_from_this();
}

TWXMLNode::Ptr TWXMLNode::nextNode() const
{
    // Goes down to the first child, else across to the next sibling; it never climbs back up to a
    // parent's sibling.
    return m_children.isEmpty() ? m_nextSibling : m_children.constFirst();
}

TWXMLNode::Ptr TWXMLNode::previousNode() const
{
    if (Ptr previous = m_previousSibling.lock())
        return previous;
    return m_parent.lock();
}

std::optional<QString> TWXMLNode::attributesString() const
{
    // No attributes gives no value rather than an empty string, so description and the text form
    // add no space.
    if (m_attributes.isEmpty())
        return std::nullopt;
    QStringList items;
    items.reserve(m_attributes.size());
    for (const Ptr &attribute : m_attributes)
        items.append(
            attribute->name() + QLatin1String("=\"") + attribute->stringValue() + QLatin1Char('"'));
    return items.join(QLatin1Char(' '));
}

QString TWXMLNode::description() const
{
    const std::optional<QString> attributes = attributesString();
    if (!attributes)
        return QStringLiteral("TWXMLNode : <%1>").arg(m_name);
    return QStringLiteral("TWXMLNode : <%1 %2>").arg(m_name, *attributes);
}

QString TWXMLNode::stringRepresentation() const
{
    QString out;
    appendRepresentation(out);
    return out;
}

void TWXMLNode::appendRepresentation(QString &out) const
{
    // Four spaces per level, with a negative depth counted as 0; depth 2 gives 8 spaces.
    const QString indent(4 * std::max<qint64>(m_depthLevel, 0), QLatin1Char(' '));
    out += indent + QLatin1Char('<') + m_name;
    if (const std::optional<QString> attributes = attributesString())
        out += QLatin1Char(' ') + *attributes;
    out += QLatin1String(">\n");
    if (m_value)
        out += indent + QLatin1String("    ") + *m_value + QLatin1Char('\n');
    for (const Ptr &child : m_children)
        child->appendRepresentation(out);
    out += indent + QLatin1String("</") + m_name + QLatin1String(">\n");
}
