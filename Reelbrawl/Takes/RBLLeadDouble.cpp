#include "Takes/RBLLeadDouble.h"

FVector ARBLLeadDouble::GetHeadLocation() const
{
    return FVector::ZeroVector;
}
