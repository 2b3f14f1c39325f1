#pragma once

#include <QString>
#include <QStringList>

// The processes other than this one that have devicePath open, each as
// "name (pid N)", found by reading the descriptor links under procRoot/*/fd.
// Processes of other users cannot be looked into and are left out.
QStringList deviceHolders(const QString& devicePath,
                          const QString& procRoot = QStringLiteral("/proc"));
