#pragma once

#include "Cinema/RBLCinemaClips.h"
#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaService.h"

#include <string>
#include <vector>

// The text prompts sent with each clip and with the still edit, and the optional cast reference
// pictures, all built from a scene's shot sheet. Pure text assembly; lengths are counted in
// characters (code points) and a cut never splits a UTF-8 sequence.

// One group of the reference file: how it looks, further direction, the nouns for one and many,
// and full paths of its pictures (empty when none).
struct FRBLCinemaReference
{
    std::string words;
    std::string take;
    std::string one;
    std::string many;
    std::string figure;
    std::string sheet;
    std::string face;
};

struct FRBLCinemaReferences
{
    FRBLCinemaReference Lead;
    FRBLCinemaReference Cast;
    FRBLCinemaReference Bystanders;
};

// The lead, cast and bystander groups to send close-ups of with a clip.
struct FRBLReferenceGroups
{
    bool bLead = false;
    bool bCast = false;
    bool bBystanders = false;

    bool Any() const { return bLead || bCast || bBystanders; }
};

// The folder of "references.json" under the content folder.
std::string RBLCinemaReferencesDir();
// Empties Out and reads "references.json". True when the lead or the cast has both words and a
// figure picture; pictures are bare names of files in the references folder, others are dropped.
bool RBLLoadCinemaReferences(FRBLCinemaReferences& Out);
// Parses a reference file's text with pictures looked up in Folder (as RBLLoadCinemaReferences).
bool RBLParseCinemaReferences(const std::string& Text, const std::string& Folder, FRBLCinemaReferences& Out);

// "no", "one" .. "twelve"; other values as digits.
std::string RBLNumberWord(int32_t Value);
// The camera phrase of a shot ("a wide master shot", "... in slow motion").
std::string RBLDescribeShot(const FRBLCinemaShot& Shot);
// The action of frames First..End, phrases joined by ", " (may be empty).
std::string RBLDescribeAction(const FRBLCinemaScene& Scene, int32_t First, int32_t End);

// The prompt of one clip. MaxChars below 1 means no limit. References may be null.
std::string RBLBuildVideoPrompt(const FRBLCinemaScene& Scene, const FRBLClipSpan& Span, ERBLCinemaService Service,
                                int32_t Look, int32_t MaxChars, const FRBLCinemaReferences* References);
// The prompt for editing the still at Frame (the still-based service; no length limit).
std::string RBLBuildStillPrompt(const FRBLCinemaScene& Scene, int32_t Frame, ERBLCinemaService Service, int32_t Look,
                                const FRBLCinemaReferences* References);

FRBLReferenceGroups RBLPickReferenceGroups(const FRBLCinemaScene& Scene, const FRBLClipSpan& Span,
                                           const FRBLCinemaReferences& References);
// The face pictures of the chosen groups, in the order lead, cast, bystanders.
void RBLClipReferencePictures(const FRBLCinemaScene& Scene, const FRBLClipSpan& Span,
                              const FRBLCinemaReferences& References, std::vector<std::string>& OutPaths);
// The lead's figure picture when the still edit casts the lead from it, else nothing.
void RBLStillReferencePictures(const FRBLCinemaScene& Scene, int32_t Frame, const FRBLCinemaReferences& References,
                               std::vector<std::string>& OutPaths);
