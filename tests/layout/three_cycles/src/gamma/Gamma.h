#pragma once
#include "Alpha.h"
