#pragma once

#include <QRectF>

#include <span>

class QWidget;
class TWRCDU;

// One panel class, by its name, and how to make a built panel of it.
struct TWRCDUPanelClass {
    const char *name;
    TWRCDU *(*create)(const QRectF &frame, QWidget *parent);
};

// The base panel and every aircraft variant.
std::span<const TWRCDUPanelClass> twrcdu_panel_classes();
