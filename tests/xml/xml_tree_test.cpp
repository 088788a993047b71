/*
 * Tests for the XML tree that TWXMLNode builds from bytes or from a file. They cover the parent,
 * child and sibling links and depth levels, how text values are trimmed and joined, attributes as
 * nodes, the document-order walk, the indented dump, and which malformed inputs give no tree. They
 * also check the depth limit set by TWXMLParserDelegate::maximumDepth and that long sibling chains
 * are freed. The helpers pass a std::string to the parser and turn QString results into
 * std::string, so EXPECT_EQ can compare them with literals.
 */
#include "xml/TWXMLNode.h"
#include "xml/TWXMLParserDelegate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// A null Ptr from this call is how every test detects a refused document.
TWXMLNode::Ptr treeOf(const std::string &document)
{
    return TWXMLNode::xmlTreeFromData(QByteArray::fromStdString(document));
}

std::string text(const QString &string)
{
    return string.toStdString();
}

// Builds depth opening tags followed by as many closing ones; for example, nested(2) is
// "<e><e></e></e>", a root with one child at depthLevel 1.
std::string nested(int depth)
{
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<e>";
    for (int i = 0; i < depth; ++i)
        document += "</e>";
    return document;
}

} // namespace

TEST(XMLTree, ChildrenAreLinkedAsSiblingsOneLevelBelowTheirParent)
{
    // The newlines between elements are white space only, so they add no children and childCount
    // stays 2; names keep their case, as "DIV" shows.
    const TWXMLNode::Ptr root = treeOf("<html>\n<div>1</div>\n<DIV>2</DIV>\n</html>");
    ASSERT_TRUE(root);
    EXPECT_EQ(text(root->name()), "html");
    EXPECT_EQ(root->depthLevel(), 0);
    EXPECT_FALSE(root->parent());
    EXPECT_FALSE(root->value());
    ASSERT_EQ(root->childCount(), 2);

    const TWXMLNode::Ptr first = root->children()[0];
    const TWXMLNode::Ptr second = root->children()[1];
    EXPECT_EQ(text(second->name()), "DIV");
    EXPECT_EQ(second->depthLevel(), 1);
    EXPECT_EQ(second->parent(), root);
    EXPECT_EQ(second->previousSibling(), first);
    EXPECT_EQ(first->nextSibling(), second);
    EXPECT_FALSE(first->previousSibling());
    EXPECT_FALSE(second->nextSibling());
    EXPECT_EQ(text(second->stringValue()), "2");
}

TEST(XMLTree, TextIsTrimmedAndItsPiecesJoined)
{
    struct Case {
        const char *document;
        const char *value;
    };
    // Each text piece is trimmed before the pieces are joined, and text inside a child element
    // belongs to that child. So "x<b>inner</b>y" gives "xy", CDATA content is trimmed like plain
    // text, and character references are decoded.
    const Case cases[] = {
        {"<div> \n\tA \r\n</div>", "A"},
        {"<p>x<b>inner</b>y</p>", "xy"},
        {"<p> x <b/>\n y </p>", "xy"},
        {"<p>a<![CDATA[ b ]]>c</p>", "abc"},
        {"<p>&lt;</p>", "<"},
        {"<p>&#161;</p>", "\u00A1"},
    };
    for (const Case &c : cases) {
        const TWXMLNode::Ptr root = treeOf(c.document);
        ASSERT_TRUE(root) << c.document;
        EXPECT_EQ(text(root->stringValue()), c.value) << c.document;
    }
    const TWXMLNode::Ptr blank = treeOf("<p> \n </p>");
    ASSERT_TRUE(blank);
    // value() is null here, while stringValue() still returns an empty string.
    EXPECT_FALSE(blank->value()) << "white space alone sets no value";
    EXPECT_EQ(text(blank->stringValue()), "");
}

TEST(XMLTree, AttributesAreNodesAndDescribeTheElement)
{
    const TWXMLNode::Ptr root = treeOf(R"(<div style="color:green;" id="R05C10">A<br/></div>)");
    ASSERT_TRUE(root);
    const TWXMLNode::Ptr id = root->attributeForName(QStringLiteral("id"));
    ASSERT_TRUE(id);
    EXPECT_EQ(text(id->name()), "id");
    EXPECT_EQ(text(id->stringValue()), "R05C10");
    // Attribute lookup is case-sensitive.
    EXPECT_FALSE(root->attributeForName(QStringLiteral("ID")));
    // The attribute string is sorted by name, so id comes before style although style comes first
    // in the source; with no attributes it is empty rather than a blank string.
    EXPECT_EQ(text(root->attributesString().value()), R"(id="R05C10" style="color:green;")");
    EXPECT_EQ(text(root->description()), R"(TWXMLNode : <div id="R05C10" style="color:green;">)");

    const TWXMLNode::Ptr plain = root->children().at(0);
    EXPECT_TRUE(plain->attributes().isEmpty());
    EXPECT_FALSE(plain->attributesString());
    EXPECT_EQ(text(plain->description()), "TWXMLNode : <br>");
}

TEST(XMLTree, NextNodeGoesDownOrAcrossButNeverClimbs)
{
    const TWXMLNode::Ptr a = treeOf("<a><b><c/></b><d/></a>");
    ASSERT_TRUE(a);
    // nextNode moves to the first child, otherwise to the next sibling; c has neither, so the walk
    // stops without returning to b's sibling d.
    const TWXMLNode::Ptr b = a->nextNode();
    ASSERT_TRUE(b);
    const TWXMLNode::Ptr c = b->nextNode();
    ASSERT_TRUE(c);
    EXPECT_EQ(text(c->name()), "c");
    EXPECT_FALSE(c->nextNode()) << "the last leaf ends the walk though its parent has a sibling";

    const TWXMLNode::Ptr d = b->nextSibling();
    ASSERT_TRUE(d);
    // previousNode gives the previous sibling if there is one, otherwise the parent; the root has
    // neither.
    EXPECT_EQ(d->previousNode(), b);
    EXPECT_EQ(c->previousNode(), b);
    EXPECT_FALSE(a->previousNode());
}

TEST(XMLTree, DumpIndentsFourBlanksPerLevel)
{
    const TWXMLNode::Ptr a = treeOf("<a><b>1</b></a>");
    ASSERT_TRUE(a);
    EXPECT_EQ(text(a->stringRepresentation()), "<a>\n    <b>\n        1\n    </b>\n</a>\n");

    const TWXMLNode::Ptr tagged = treeOf(R"(<a k="v">x<b/></a>)");
    ASSERT_TRUE(tagged);
    EXPECT_EQ(
        text(tagged->stringRepresentation()), "<a k=\"v\">\n    x\n    <b>\n    </b>\n</a>\n");
    // A child's dump is indented by its own depth, not from zero.
    EXPECT_EQ(text(tagged->children()[0]->stringRepresentation()), "    <b>\n    </b>\n");
}

TEST(XMLTree, ADocumentThatIsNotWellFormedGivesNoTree)
{
    const std::string refused[] = {
        "",
        "plain text",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a/><b/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=1/>",
        "<a>&deg;</a>",
        "<a>1 < 2</a>",
        "<a/>trailing",
        "<a>\xff</a>",
        nested(TWXMLParserDelegate::maximumDepth + 1),
    };
    for (const std::string &document : refused)
        EXPECT_FALSE(treeOf(document)) << document.substr(0, 40);

    // Exactly maximumDepth levels are accepted; the innermost element is at maximumDepth - 1
    // because the root is at depth 0.
    const TWXMLNode::Ptr deepest = treeOf(nested(TWXMLParserDelegate::maximumDepth));
    ASSERT_TRUE(deepest);
    TWXMLNode::Ptr node = deepest;
    while (node->childCount() > 0)
        node = node->children()[0];
    EXPECT_EQ(node->depthLevel(), TWXMLParserDelegate::maximumDepth - 1);
}

TEST(XMLTree, AVeryLongSiblingChainIsReleasedWithoutRecursion)
{
    std::string document = "<r>";
    for (int i = 0; i < 200000; ++i)
        document += "<a/>";
    document += "</r>";
    TWXMLNode::Ptr root = treeOf(document);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->childCount(), 200000);
    // The weak reference to the last child expiring after the root is reset shows that the whole
    // chain of 200000 siblings was freed.
    std::weak_ptr<TWXMLNode> last = root->children().constLast();
    root.reset();
    EXPECT_TRUE(last.expired());

    // The same for a chain held only through its first node.
    TWXMLNode::Ptr head = TWXMLNode::create(QStringLiteral("a"));
    // These nodes have no parent, so each addSiblingNode call links the new node directly after
    // tail.
    TWXMLNode::Ptr tail = head;
    for (int i = 0; i < 200000; ++i) {
        TWXMLNode::Ptr next = TWXMLNode::create(QStringLiteral("a"));
        tail->addSiblingNode(next);
        tail = next;
    }
    last = tail;
    // tail is reset first so that only head still owns the chain when it is released.
    tail.reset();
    head.reset();
    EXPECT_TRUE(last.expired());
}

TEST(XMLTree, SiblingsJoinTheParentOrFollowTheNode)
{
    const TWXMLNode::Ptr parent = TWXMLNode::create(QStringLiteral("p"));
    const TWXMLNode::Ptr first = TWXMLNode::create(QStringLiteral("1"));
    const TWXMLNode::Ptr second = TWXMLNode::create(QStringLiteral("2"));
    parent->addChildNode(first);
    parent->addChildNode(second);
    const TWXMLNode::Ptr third = TWXMLNode::create(QStringLiteral("3"));
    // When the node has a parent, the new sibling is appended to the end of the parent's children,
    // after second and not after first, and it takes the parent's depth plus one.
    first->addSiblingNode(third);
    EXPECT_EQ(parent->children(), (QList<TWXMLNode::Ptr> {first, second, third}));
    EXPECT_EQ(second->nextSibling(), third);
    EXPECT_EQ(third->depthLevel(), 1);

    // Without a parent the new node goes right after this one.
    const TWXMLNode::Ptr a = TWXMLNode::create(QStringLiteral("a"));
    const TWXMLNode::Ptr c = TWXMLNode::create(QStringLiteral("c"));
    const TWXMLNode::Ptr b = TWXMLNode::create(QStringLiteral("b"));
    a->addSiblingNode(c);
    a->addSiblingNode(b);
    EXPECT_EQ(a->nextSibling(), b);
    EXPECT_EQ(b->nextSibling(), c);
    EXPECT_EQ(c->previousSibling(), b);
    EXPECT_EQ(b->previousSibling(), a);
    // A null node, the node itself as its own sibling, and the node as its own child are all
    // ignored, so the links checked below are unchanged.
    a->addSiblingNode(nullptr);
    a->addSiblingNode(a);
    a->addChildNode(a);
    EXPECT_EQ(a->nextSibling(), b);
    EXPECT_EQ(a->childCount(), 0);
}

TEST(XMLTree, FilesAreReadWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<a><b>1</b></a>");
    file.close();
    const TWXMLNode::Ptr tree = TWXMLNode::xmlTreeFromFile(path);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->childCount(), 1);
    // A missing file and an empty path both give a null tree.
    EXPECT_FALSE(TWXMLNode::xmlTreeFromFile(dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_FALSE(TWXMLNode::xmlTreeFromFile(QString()));
}
