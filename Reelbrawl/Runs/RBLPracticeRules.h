#pragma once

// How long a practice level leaves things lying before it puts them back on their marks, s.
// An item at rest (a drop waits longer, so the lead can pick it up again).
float RBLPracticeItemReturnSeconds(bool bIsDrop);
// A downed partner (bProp false) or a broken prop.
float RBLPracticeReturnSeconds(bool bProp);
