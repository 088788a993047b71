/*
 * Turns a byte buffer into a TWXMLNode tree by running a stream reader and passing its start, end
 * and text events to three callbacks. The start callback builds a node with sorted attribute nodes
 * and, when an element is open, appends it as a child and makes it current. The end callback moves
 * the current node back to its parent. Text is trimmed and added to the current node. The
 * callbacks share the current node, a depth counter and a failure flag, and the read loop stops as
 * soon as any callback sets that flag.
 */
#include "xml/TWXMLParserDelegate.h"
#include "xml/Logging.h"

#include <QXmlStreamReader>

bool TWXMLParserDelegate::parse(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    // Names are taken as written, prefix and all, and an undeclared prefix is no error.
    reader.setNamespaceProcessing(false);
    // The failure flag is checked before each event, so a refused element ends the read at once
    // instead of building more of the tree.
    while (!reader.atEnd() && !m_parsingFailed) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            parserDidStartElement(reader.qualifiedName(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            parserDidEndElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            parserFoundCharacters(reader.text());
            break;
        default:
            break;
        }
    }
    // A reader error is logged and reported even when no callback failed.
    if (reader.hasError()) {
        qCDebug(rcduXml) << "not well-formed at line" << reader.lineNumber() << "column"
                         << reader.columnNumber() << ":" << reader.errorString();
        return false;
    }
    return !m_parsingFailed;
}

// The search is linear over at most 32 kept names. On a miss the new string is returned, but it is
// kept only while fewer than 32 are held, so later distinct names are made afresh on every use.
QString TWXMLParserDelegate::nameOf(QStringView name)
{
    static constexpr qsizetype keptNames = 32;
    for (const QString &kept : std::as_const(m_names)) {
        if (kept == name)
            return kept;
    }
    QString made = name.toString();
    if (m_names.size() < keptNames)
        m_names.append(made);
    return made;
}

void TWXMLParserDelegate::parserDidStartElement(
    QStringView name, const QXmlStreamAttributes &attributes)
{
    TWXMLNode::Ptr node = TWXMLNode::create(nameOf(name));
    TWXMLNode::Attributes nodes;
    nodes.reserve(attributes.size());
    for (const QXmlStreamAttribute &attribute : attributes)
        nodes.append(
            TWXMLNode::create(nameOf(attribute.qualifiedName()), attribute.value().toString()));
    node->setAttributes(std::move(nodes));

    if (m_currentNode) {
        // The root is at depth 0 and each child is one level deeper, so depths 0 to 255 are built.
        // With the current node at 255, 255 + 1 >= 256 refuses the child and fails the parse.
        if (m_currentNode->depthLevel() + 1 >= maximumDepth) {
            qCDebug(rcduXml) << "refused: elements nested deeper than" << maximumDepth;
            m_parsingFailed = true;
            return;
        }
        m_currentNode->addChildNode(node);
        m_currentNode = std::move(node);
        ++m_depthLevel;
    } else {
        // No element is open: this is either the first top-level element, which becomes the tree,
        // or a later one, which is linked as a sibling of the first.
        m_currentNode = node;
        if (m_xmlTree)
            m_xmlTree->addSiblingNode(node);
        else
            m_xmlTree = std::move(node);
    }
}

void TWXMLParserDelegate::parserDidEndElement(QStringView name)
{
    // An end event with no name, or with nothing open, fails the parse.
    if (name.isNull() || !m_currentNode) {
        m_parsingFailed = true;
        return;
    }
    // An end tag that does not close the current element leaves it open.
    if (m_depthLevel != m_currentNode->depthLevel() || name != m_currentNode->name())
        return;
    // For the root, parent() is empty, so the current node becomes null and the next start element
    // is treated as top-level again.
    --m_depthLevel;
    m_currentNode = m_currentNode->parent();
}

void TWXMLParserDelegate::parserFoundCharacters(QStringView text)
{
    // Text that is only whitespace, such as the indentation between elements, is dropped. Text
    // like "  KJFK " is stored as "KJFK".
    const QStringView trimmed = text.trimmed();
    if (!trimmed.isEmpty() && m_currentNode)
        m_currentNode->appendValue(trimmed);
}
