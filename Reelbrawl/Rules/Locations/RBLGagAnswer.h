#pragma once

#include "Locations/RBLLocationPlan.h"

#include "Core/Vector.h"

#include <string>
#include <string_view>

// A planted answer as a gag recipe writes it: a note and its steps in order. A step that names
// no actor (its placement failed) is left out, unless its verb is None; the recipe then hands the
// answer to FRBLPlanBuilder::AddAnswer, which drops it when no step is left.
struct FRBLGagAnswer
{
    FRBLPlanSolution Answer;

    explicit FRBLGagAnswer(std::string_view Note) { Answer.note = Note; }

    FRBLGagAnswer& Step(const FRBLPlanStep& InStep)
    {
        if (!InStep.actor.empty() || InStep.verb == ERBLEditVerb::None)
        {
            Answer.steps.push_back(InStep);
        }
        return *this;
    }
    FRBLGagAnswer& Cut(const std::string& Actor)
    {
        return Step(FRBLPlanStep(ERBLEditVerb::Cut, Actor, FVector(0.0, 0.0, 0.0), 0, -1));
    }
    FRBLGagAnswer& Restore(const std::string& Actor)
    {
        return Step(FRBLPlanStep(ERBLEditVerb::Restore, Actor, FVector(0.0, 0.0, 0.0), 0, -1));
    }
    FRBLGagAnswer& Move(const std::string& Actor, const FVector& To, std::int32_t ToYaw = 0)
    {
        return Step(FRBLPlanStep(ERBLEditVerb::Move, Actor, To, ToYaw, -1));
    }
    // A barrel that starts cut: restore it, then move it to To.
    FRBLGagAnswer& Barrel(const std::string& Actor, const FVector& To) { return Restore(Actor).Move(Actor, To, 0); }
    // The free answer of a None step on Actor.
    FRBLGagAnswer& Free(const std::string& Actor)
    {
        return Step(FRBLPlanStep(ERBLEditVerb::None, Actor, FVector(0.0, 0.0, 0.0), 0, -1));
    }
};
