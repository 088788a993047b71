#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One element of a document tree: its name, its text, its attributes (each an attribute node
// whose name and value are the attribute's), its children and the links between siblings.
//
// A node is owned by its parent's children and by its previous sibling; parent and previous
// sibling are weak, so dropping the root drops the whole tree. A parsed tree is only read.
class TWXMLNode : public std::enable_shared_from_this<TWXMLNode> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Ptr = std::shared_ptr<TWXMLNode>;
    // Attribute nodes sorted by name, the order attributesString() writes them in. Elements
    // have few attributes: a short list is found through faster than a map.
    using Attributes = QList<Ptr>;

    static Ptr create(const QString &name = {}, std::optional<QString> value = {});
    explicit TWXMLNode(Passkey) { }
    ~TWXMLNode();
    TWXMLNode(const TWXMLNode &) = delete;
    TWXMLNode &operator=(const TWXMLNode &) = delete;

    // The root element of a well-formed document; none for anything else.
    static Ptr xmlTreeFromData(const QByteArray &data);
    // None also when the file cannot be read.
    static Ptr xmlTreeFromFile(const QString &path);

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const std::optional<QString> &value() const { return m_value; }
    void setValue(std::optional<QString> value) { m_value = std::move(value); }
    // Adds a piece of text to the value, or makes it the value when there is none.
    void appendValue(QStringView piece);
    const Attributes &attributes() const { return m_attributes; }
    // Sorts the nodes by name.
    void setAttributes(Attributes attributes);
    const QList<Ptr> &children() const { return m_children; }
    Ptr parent() const { return m_parent.lock(); }
    Ptr previousSibling() const { return m_previousSibling.lock(); }
    const Ptr &nextSibling() const { return m_nextSibling; }
    qint64 depthLevel() const { return m_depthLevel; }
    void setDepthLevel(qint64 level) { m_depthLevel = level; }

    // Appends the node to the children, one level deeper. A null node, or this node, is ignored.
    void addChildNode(const Ptr &node);
    // With a parent, the node goes to the end of the parent's children; without one it is
    // linked in right after this node. A null node, or this node, is ignored.
    void addSiblingNode(const Ptr &node);

    qsizetype childCount() const { return m_children.size(); }
    // The first child, else the next sibling: the walk never climbs back to a parent's sibling.
    Ptr nextNode() const;
    // The previous sibling, else the parent.
    Ptr previousNode() const;
    // The value, or "" when there is none.
    QString stringValue() const { return m_value.value_or(QString()); }
    Ptr attributeForName(QStringView name) const;
    // name="value" items joined by blanks; none without attributes.
    std::optional<QString> attributesString() const;
    QString description() const;
    // The subtree as indented text: an opening line, the value four blanks further in, the
    // children, and a closing line, indented four blanks per depth level.
    QString stringRepresentation() const;

private:
    void appendRepresentation(QString &out) const;

    QString m_name;
    std::optional<QString> m_value;
    Attributes m_attributes;
    QList<Ptr> m_children;
    std::weak_ptr<TWXMLNode> m_parent;
    std::weak_ptr<TWXMLNode> m_previousSibling;
    Ptr m_nextSibling;
    qint64 m_depthLevel = 0;
};
