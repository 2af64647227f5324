/*
 * Defines the one shared record, starting from the header's default values.
 */
#include "app/CreateNewImageRec.h"

CreateNewImageRec gCreateNewImageRec;
