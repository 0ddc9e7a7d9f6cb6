#pragma once

#include "Cinema/RBLCinemaJob.h"

#include "Core/Future.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FChildProcess;
class IRBLVideoService;
struct FRBLVideoReply;

// The length of a movie and whether it has a sound track, as the encoder's probe reads them.
struct FRBLMovieProbe
{
    float Seconds = 0.0f;
    bool bHasAudio = false;
};

// What a film is sent with.
struct FRBLCinemaFilmRequest
{
    std::vector<std::string> Movies;
    std::string Output;
    std::string OutputVertical;
    ERBLCinemaService Service = ERBLCinemaService::Mock;
    int32_t Style = 0;
    int32_t Height = 0;      // below 1: the scene's own
    int32_t PromptChars = 0; // below 1: the service's own limit
    std::string Label;
};

struct FRBLCinemaNews
{
    std::string Text;
    bool bFilmReady = false;
};

using FRBLClientFactory = std::function<std::shared_ptr<IRBLVideoService>(ERBLCinemaService)>;
using FRBLEncoderDone = std::function<void(bool bOk)>;
using FRBLProbeDone = std::function<void(const FRBLMovieProbe&)>;

// Runs the encoder with "-hide_banner -nostdin -i Movie" and reads the length and the sound track
// from its error output. A probe that runs past TimeoutSeconds is killed and reads as nothing.
FRBLMovieProbe RBLRunEncoderProbe(const std::string& EncoderPath, const std::string& Movie,
                                  double TimeoutSeconds = 30.0);
// The film's seed 1..1000000 from its id: a right-shifting fold of the id's UTF-16 bytes (letters
// raised) through the most-significant-bit-first CRC-32 table, read as a signed 32-bit number.
int32_t RBLCinemaSeedFromId(const std::string& Id);
// The retry rule of a failed step: with bRetry and at most three tries spent, the clip goes back to
// BackTo after a wait of Tries x (15 + 7.5 x r) s (r uniform in 0..1); otherwise it fails with Text.
void RBLRetryOrFailSegment(FRBLCinemaSegment& Segment, ERBLCinemaStage BackTo, const std::string& Text, bool bRetry);
// A submission that failed: one that may have reached the service fails the clip with the billing
// warning (never sent again blindly); otherwise retried or failed as above, not before the wait the
// service asked for.
void RBLFailedSubmission(FRBLCinemaSegment& Segment, ERBLCinemaStage BackTo, const std::string& Prefix,
                         const FRBLVideoReply& Reply);
// The clock of the pipeline's waits (retries, polls); null for the platform's seconds.
void RBLSetCinemaClock(double (*Clock)());
// False for a download failure that trying again cannot mend (a refused certificate, no https).
bool RBLIsDownloadRetryable(const std::string& Error);
// The name an encoder run writes its output under until it has succeeded: the output's name with
// ".enc<process id>" before its extension.
std::string RBLEncoderTempPath(const std::string& Output);
// The encoder's arguments joined with blanks (for tests and messages).
std::string RBLJoinEncoderArgs(const std::vector<std::string>& Args);

// The AI cinema's queue of films: turns a sent film into a job, pumps the one film being rendered
// every 0.1 s (one encoder run at a time, probes on workers), takes unfinished films back at
// start-up, retries, cancels, and gives the pages their status, cost and news texts. Game thread
// only; made with std::make_shared (completions hold it weakly).
class FRBLCinemaJobRunner : public std::enable_shared_from_this<FRBLCinemaJobRunner>
{
public:
    FRBLCinemaJobRunner(const std::string& InJobsFolder, const std::string& InEncoderPath);
    // Kills a running encoder child with its process tree, then waits for every probe task.
    ~FRBLCinemaJobRunner();
    FRBLCinemaJobRunner(const FRBLCinemaJobRunner&) = delete;
    FRBLCinemaJobRunner& operator=(const FRBLCinemaJobRunner&) = delete;

    // Queues a film; true with a confirmation in OutMessage, false with the reason (nothing is
    // written then).
    [[nodiscard]] bool SendFilm(const FRBLCinemaFilmRequest& Request, std::string& OutMessage);
    // One tick of the queue.
    void Pump();
    // Takes back the unfinished films of the jobs folder, oldest first.
    void RestoreJobs();
    // Puts the failed clips of the last stopped film back on their way; false when none stopped.
    bool RetryFailed();
    // Cancels every film that is queued or rendering.
    void CancelAll();
    // Ends a film: Ready (its folder deleted) or Stopped with Text.
    void FinishJob(const std::shared_ptr<FRBLCinemaJob>& Job, bool bOk, const std::string& Text);
    void PushNews(const std::string& Text, bool bFilmReady);
    // The oldest news message; false when there is none.
    bool PopNews(std::string& OutText, bool& bOutFilmReady);

    std::string GetStatusLine() const;
    std::string GetCostLine(ERBLCinemaService Service, float Seconds, int32_t Height) const;
    int32_t CountActiveFilms() const;
    // Failed clips of the film RETRY takes that the service may already have without a task to ask
    // about (RBLIsUnsureSubmit): RETRY sends them again, so the page asks first.
    int32_t CountUnsureSubmits() const;
    bool HasActiveFilm() const { return CountActiveFilms() > 0; }
    bool HasStoppedFilm() const;

    // Probes Movie on a worker; Done runs in a later Pump with the result.
    void ProbeMovie(const std::string& Movie, FRBLProbeDone Done);
    // Starts the encoder with Args; false (Done dropped) when a run is under way. Done(false) at
    // once when it cannot start; otherwise the pump calls it when the child ends (true for exit 0).
    bool StartEncoder(const std::vector<std::string>& Args, FRBLEncoderDone Done, bool bTempOutput = true);
    bool IsEncoderBusy() const { return static_cast<bool>(EncoderDone); }

    // The job file (RBLCinemaJobFile.h): written whole after each change; read back and repaired
    // at start-up against this runner's encoder (null when the folder holds no usable job).
    void SaveJob(const FRBLCinemaJob& Job) const;
    std::shared_ptr<FRBLCinemaJob> LoadJob(const std::string& Folder) const;

    // The segment pipeline and the join.
    void PumpJob(const std::shared_ptr<FRBLCinemaJob>& Job);
    void PumpSegment(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    void JoinFilm(const std::shared_ptr<FRBLCinemaJob>& Job);
    void KeepClipsSeparate(const std::shared_ptr<FRBLCinemaJob>& Job);

    FRBLClientFactory ClientFactory;
    std::string JobsFolder;
    std::string EncoderPath;
    std::vector<std::shared_ptr<FRBLCinemaJob>> Jobs;
    std::string LastOutput;
    std::string Message;
    std::vector<FRBLCinemaNews> News;
    std::string ReadyText;
    bool bFilmReady = false;
    // An encoder run that lasts longer is killed and fails (s).
    double EncoderTimeoutSeconds = 1200.0;
    double ProbeTimeoutSeconds = 30.0;

private:
    struct FProbeStep
    {
        TFuture<FRBLMovieProbe> Result;
        FRBLProbeDone Done;
    };

    // The last stopped film: the one RETRY takes; null for none.
    std::shared_ptr<FRBLCinemaJob> GetFilmToRetry() const;
    void StopFilm(const std::shared_ptr<FRBLCinemaJob>& Job, const std::string& Text);
    void StartSubmit(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    void StartStillSubmit(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    void StartCut(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    void StartStillFrame(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    void StartConform(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    void StartDownload(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index);
    // False when a picture upload was started or is under way (the caller waits).
    bool UploadMissingPictures(const std::shared_ptr<FRBLCinemaJob>& Job, const std::vector<std::string>& Paths);

    std::unique_ptr<FChildProcess> EncoderProcess;
    FRBLEncoderDone EncoderDone;
    double EncoderDeadline = 0.0;
    std::vector<std::shared_ptr<FProbeStep>> Steps;
};
