#pragma once

#include "xml/TWXMLNode.h"

#include <QByteArray>
#include <QStringView>
#include <QXmlStreamAttributes>

// Builds a TWXMLNode tree from the start, end and text events of one parse. Serves one parse.
class TWXMLParserDelegate {
public:
    // Deeper documents are refused rather than built, so that no walk over a hostile tree can
    // run out of stack; the same limit libxml2 keeps by default.
    static constexpr int maximumDepth = 256;

    // Runs the reader over the whole document, feeding the callbacks below. False when the
    // document is not well-formed or a callback failed; the tree built so far is then partial.
    bool parse(const QByteArray &data);

    void parserDidStartElement(QStringView name, const QXmlStreamAttributes &attributes);
    void parserDidEndElement(QStringView name);
    void parserFoundCharacters(QStringView text);

    bool parsingFailed() const { return m_parsingFailed; }
    const TWXMLNode::Ptr &xmlTree() const { return m_xmlTree; }
    void setXmlTree(TWXMLNode::Ptr tree) { m_xmlTree = std::move(tree); }
    const TWXMLNode::Ptr &currentNode() const { return m_currentNode; }
    void setCurrentNode(TWXMLNode::Ptr node) { m_currentNode = std::move(node); }

private:
    // Names repeat from element to element: each is kept once and shared.
    QString nameOf(QStringView name);

    QList<QString> m_names;
    bool m_parsingFailed = false;
    int m_depthLevel = 0;
    TWXMLNode::Ptr m_xmlTree;
    TWXMLNode::Ptr m_currentNode;
};
