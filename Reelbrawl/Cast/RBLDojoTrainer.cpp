#include "Cast/RBLDojoTrainer.h"

void ARBLDojoTrainer::OnStrike(int32_t StrikeKind, ARBLEnemy* Enemy)
{
    (void)StrikeKind;
    (void)Enemy;
}
