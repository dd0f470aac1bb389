// The profile screen: the signed-in user's own profile and its save body.

import { textOrNull } from '../../foundation';

export interface Profile {
  displayName: string;
  email: string;
  avatarUrl: string | null;
  firstName: string | null;
  lastName: string | null;
  middleName: string | null;
  jobTitle: string | null;
  phone: string | null;
  about: string | null;
  isPublicOnSite: boolean;
  publicSlug: string | null;
}

export const profilePaths = {
  profile: '/api/v1/profile',
  avatar: '/api/v1/profile/avatar',
};

/** The answer as the form edits it: missing texts as "", so every input is bound to text. */
export function profileFromAnswer(answer: Partial<Profile> | null | undefined): Profile {
  const text = (value: string | null | undefined) => value ?? '';
  return {
    displayName: text(answer?.displayName),
    email: text(answer?.email),
    avatarUrl: answer?.avatarUrl ?? null,
    firstName: text(answer?.firstName),
    lastName: text(answer?.lastName),
    middleName: text(answer?.middleName),
    jobTitle: text(answer?.jobTitle),
    phone: text(answer?.phone),
    about: text(answer?.about),
    isPublicOnSite: answer?.isPublicOnSite === true,
    publicSlug: text(answer?.publicSlug),
  };
}

/** PUT body, in the server's order; empty texts as null except the display name. */
export function profileBody(profile: Profile) {
  return {
    firstName: textOrNull(profile.firstName),
    lastName: textOrNull(profile.lastName),
    middleName: textOrNull(profile.middleName),
    displayName: profile.displayName,
    jobTitle: textOrNull(profile.jobTitle),
    phone: textOrNull(profile.phone),
    about: textOrNull(profile.about),
    isPublicOnSite: profile.isPublicOnSite,
    publicSlug: textOrNull(profile.publicSlug),
  };
}
