import { describe, expect, it } from 'vitest';
import { appLink } from '../foundation';
import { routeFromLink } from './links';

describe('routeFromLink', () => {
  it.each([
    ['velmar-crm://objects/7', 'objects/7'],
    ['velmar-crm://leads/5', 'leads/5'],
    ['velmar-crm://clients/3/', 'clients/3'],
    ['VELMAR-CRM://tasks', 'tasks'],
    ['velmar-crm://objects/new', 'objects/new'],
    ['velmar-crm://leads', 'leads'],
    ['velmar-crm://profile', 'profile'],
    ['velmar-crm://', 'dashboard'],
    ['velmar-crm:///analytics', 'analytics'],
  ])('%s opens %s', (link, route) => {
    expect(routeFromLink(link)).toEqual({ route, error: '' });
  });

  it.each([
    'velmar-crm://nowhere',
    'velmar-crm://leads/abc',
    'velmar-crm://leads/0',
    'velmar-crm://leads/-5',
    'velmar-crm://leads/5/edit',
    'velmar-crm://clients/new',
    'velmar-crm://tasks/5',
    'velmar-crm://leads/5?x=1',
    'velmar-crm://leads/5#top',
    'velmar-crm://leads/%35',
    'velmar-crm://../../etc/passwd',
    'velmar-crm://Leads/5',
    'velmar-crm://constructor',
    'velmar-crm://__proto__/1',
    'velmar-crm:leads/5',
    'https://crm.velmar.ru/leads/5',
    'file:///etc/passwd',
    'javascript:alert(1)',
    '',
  ])('%s opens the dashboard with a sentence', (link) => {
    const target = routeFromLink(link);
    expect(target.route).toBe('dashboard');
    expect(target.error).toBe(`Ссылка «${link}» не ведёт ни на один экран программы, открыт дашборд.`);
  });

  it('shortens a long link in the sentence', () => {
    const link = `velmar-crm://${'x'.repeat(500)}`;
    expect(routeFromLink(link).error).toBe(
      `Ссылка «${link.slice(0, 80)}…» не ведёт ни на один экран программы, открыт дашборд.`,
    );
  });

  it.each(['objects/7', 'leads/5', 'clients/3'])('a card link %s leads back to its card', (route) => {
    expect(routeFromLink(appLink(route))).toEqual({ route, error: '' });
  });
});
