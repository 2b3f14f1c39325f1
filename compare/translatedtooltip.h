#pragma once

class QWidget;

// A tool tip that follows the interface language: the widget keeps its
// source text and context, so that a language change can show it again.
void setTranslatedToolTip(QWidget* widget, const char* context, const char* source);
// Shows again the tool tips set above under context, in root and below.
void retranslateToolTips(QWidget* root, const char* context);
