/*
 * Refuses stills through Done before the call returns, with no request sent, and clears the keys
 * at the end.
 */
#include "Cinema/RBLServiceClient.h"

#include "Cinema/RBLKeyStore.h"
#include "Cinema/RBLServiceRequests.h"

FRBLServiceClient::FRBLServiceClient(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
    : Service(InService), Config(InConfig)
{
}

// The destructor's body runs before the members are destroyed, so both strings still own their
// text here.
FRBLServiceClient::~FRBLServiceClient()
{
    RBLWipeString(Config.Key);
    RBLWipeString(Config.StoreKey);
}

void FRBLServiceClient::UploadStill(const std::string&, FRBLVideoReplyFn Done)
{
    Done(RBLRefusal("this service makes no stills"));
}

void FRBLServiceClient::SubmitStill(const std::vector<std::string>&, const std::string&, FRBLVideoReplyFn Done)
{
    Done(RBLRefusal("this service makes no stills"));
}
