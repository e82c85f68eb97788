// A data unit that reaches up into delivery: the include check must name this line.
#pragma once
#include "delivery/Pass.h"
#include "text/Gbk.h"
