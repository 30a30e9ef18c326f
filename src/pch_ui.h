#pragma once
// Precompiled for the window targets.
#include "pch.h"

#include <QApplication>
#include <QWidget>
#include <QtWidgets>
