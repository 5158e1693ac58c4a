/*
 * Makes a source in one step: subject and object are both set before the caller gets it.
 */
#include "browser/SubjectActivityItemSource.h"

std::shared_ptr<SubjectActivityItemSource> SubjectActivityItemSource::itemSourceWithObject(
    std::any object, std::string subject)
{
    std::shared_ptr<SubjectActivityItemSource> source(new SubjectActivityItemSource);
    source->setSubject(std::move(subject));
    source->setObject(std::move(object));
    return source;
}
