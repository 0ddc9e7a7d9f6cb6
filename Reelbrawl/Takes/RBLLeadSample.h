#pragma once

// One sample of the lead's performance during a take.
struct FRBLLeadSample
{
};
