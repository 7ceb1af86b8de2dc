#pragma once

#include "reader/menu.hpp"
