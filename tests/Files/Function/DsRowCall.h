#pragma once
// The ds_* tests' names for the row caller of every family.
#include "Files/Function/Function_Data_Structures.h"
#include "support/RowCall.h"

using DsCalled = RowCalled;
