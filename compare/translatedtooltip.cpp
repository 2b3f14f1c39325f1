/*
 * Keeps a tool tip's untranslated source text and its translation context on the widget as dynamic
 * properties, so that retranslateToolTips can translate it again after a language change.
 */
#include "compare/translatedtooltip.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* SourceProperty = "divazuToolTipSource";
constexpr const char* ContextProperty = "divazuToolTipContext";
} // namespace

void setTranslatedToolTip(QWidget* widget, const char* context, const char* source)
{
    widget->setToolTip(QCoreApplication::translate(context, source));
    widget->setProperty(SourceProperty, QByteArray(source));
    widget->setProperty(ContextProperty, QByteArray(context));
}

void retranslateToolTips(QWidget* root, const char* context)
{
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QByteArray source = widget->property(SourceProperty).toByteArray();
        // Only widgets tagged with this same context are redone, so tips set under another context
        // inside root keep theirs; untagged widgets have no source and are skipped.
        if (!source.isEmpty() && widget->property(ContextProperty).toByteArray() == context)
            widget->setToolTip(QCoreApplication::translate(context, source.constData()));
    }
}
