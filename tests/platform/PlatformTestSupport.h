// What the platform tests share: the common temporary directory and byte helpers.
#pragma once

#include "support/TempDir.h"
