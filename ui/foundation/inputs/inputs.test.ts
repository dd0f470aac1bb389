import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../testing/fakeHost';
import InputsProbe from './InputsProbe.test.svelte';

function probe() {
  const sent: Array<[string, unknown]> = [];
  const answers: Array<ReturnType<typeof deferred<void>>> = [];
  const send = (what: string) => (value: unknown) => {
    sent.push([what, value]);
    const answer = deferred<void>();
    answers.push(answer);
    return answer.promise;
  };
  let read: () => ProbeState = () => {
    throw new Error('probe not rendered');
  };
  render(InputsProbe, { expose: (r: () => ProbeState) => (read = r), sendStatus: send('status'), sendFlag: send('flag') });
  const state = new Proxy({} as ProbeState, { get: (_t, key: keyof ProbeState) => read()[key] });
  return { state, sent, answers, user: userEvent.setup() };
}

interface ProbeState {
  number: number | null;
  member: number | string | null;
  status: string;
  flag: boolean;
}

describe('NumberInput', () => {
  it.each([
    ['12,5', 12.5, false],
    ['1 200', 1200, false],
    ['', null, false],
    ['12а', null, true],
  ])('typing %j holds %j (invalid shown: %s)', async (typed, held, invalid) => {
    const { state, user } = probe();
    const input = screen.getByLabelText('Число') as HTMLInputElement;
    if (typed) await user.type(input, typed);
    expect(state.number).toBe(held);
    expect(input.getAttribute('aria-invalid') === 'true').toBe(invalid);
    expect(screen.queryByText('Введите число') !== null).toBe(invalid);
    expect(input.value).toBe(typed); // what was typed stays as typed
  });
});

describe('MemberSelect', () => {
  it('binds the id as the member list gives it, null for the empty choice', async () => {
    const { state, user } = probe();
    const select = screen.getByLabelText('Менеджер');
    expect(select).toHaveDisplayValue('— не назначен —');
    await user.selectOptions(select, 'Пётр');
    expect(state.member).toBe('u-2');
    await user.selectOptions(select, 'Анна');
    expect(state.member).toBe(1);
    await user.selectOptions(select, '— не назначен —');
    expect(state.member).toBeNull();
  });
});

describe('SendSelect and SendSwitch', () => {
  it('are disabled while the request runs and show the stored value after a refusal', async () => {
    const { state, sent, answers, user } = probe();
    const select = screen.getByLabelText('Статус') as HTMLSelectElement;
    const box = screen.getByLabelText('Флаг') as HTMLInputElement;

    await user.selectOptions(select, 'Won');
    await user.click(box);
    expect(sent).toEqual([
      ['status', 'Won'],
      ['flag', true],
    ]);
    expect(select).toBeDisabled();
    expect(select.value).toBe('Won');
    expect(box).toBeDisabled();
    expect(box.checked).toBe(true);

    answers[0]!.reject(new Error('Доступ запрещён'));
    answers[1]!.reject(new Error('Доступ запрещён'));
    await vi.waitFor(() => expect(select).toBeEnabled());
    await vi.waitFor(() => expect(box).toBeEnabled());
    flushSync();
    expect(select.value).toBe('New');
    expect(box.checked).toBe(false);
    expect([state.status, state.flag]).toEqual(['New', false]);
  });

  it('show the new value once the owner stored it', async () => {
    const { sent, answers, user } = probe();
    const select = screen.getByLabelText('Статус') as HTMLSelectElement;
    await user.selectOptions(select, 'Lost');
    expect(sent).toEqual([['status', 'Lost']]);
    answers[0]!.resolve();
    await vi.waitFor(() => expect(select).toBeEnabled());
    expect(select.value).toBe('Lost');
  });
});
