import { describe, expect, it } from 'vitest';
import { profileBody, profileFromAnswer } from './profile';

describe('profile body', () => {
  it('keeps the order, sends empty texts as null but the display name as typed', () => {
    const profile = profileFromAnswer({ displayName: '', email: 'a@b.ru', firstName: 'Анна', phone: null });
    profile.publicSlug = 'anna';
    expect(JSON.stringify(profileBody(profile))).toBe(
      '{"firstName":"Анна","lastName":null,"middleName":null,"displayName":"","jobTitle":null,"phone":null,"about":null,"isPublicOnSite":false,"publicSlug":"anna"}',
    );
  });

  it('reads a missing answer as an empty profile', () => {
    expect(profileFromAnswer(null)).toMatchObject({ displayName: '', avatarUrl: null, isPublicOnSite: false });
  });
});
