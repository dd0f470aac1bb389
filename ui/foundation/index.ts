// The toolkit every screen builds on. Screens import from here.

export { APP_WIDE, api } from './toolkit/api';
export { auth } from './toolkit/auth';
export { UNSAVED_QUESTION, confirmed, openContact, openExternal, pickFile, pickImages, savePdfAndOpen } from './toolkit/dialogs';
export { mailtoHref, telHref } from './toolkit/contactLinks';
export {
  NONE,
  formatDate,
  formatBytes,
  formatDateTime,
  formatMoney,
  formatNumber,
  formatPhone,
  labelOf,
  orDash,
  roleLabel,
  statusTone,
  type Tone,
} from './toolkit/format';
export { CallCancelled, errorText, isCancelled, type CallOptions, type Progress } from './toolkit/host';
export { onHostEvent, type HostEvent } from './toolkit/hostEvents';
export { LINK_SCHEME, appLink, takeLink } from './toolkit/links';
export { applyNotifications, notificationsOn, setNotifications } from './toolkit/notifications';
export { dropZone, refusalOf, type DropZone, type RefusedDrop } from './toolkit/fileDrop';
export { OFFLINE_WRITE, storedAnswers, storedAnswersText, storedAtText } from './toolkit/offline';
export * from './toolkit/labels';
export { PAGE_SIZE, pageCount, pageOf, pageQuery, type Page } from './toolkit/pager';
export { PERMISSIONS, type Permission } from './toolkit/permissions';
export { phoneMask } from './toolkit/phoneMask';
export {
  currentRoute,
  filtersFromRoute,
  goBack,
  guardLeaving,
  listRoute,
  mayLeave,
  navigate,
  returnTo,
  routeQuery,
  routeSegments,
} from './toolkit/router';
export { ListReturn, pagedListReturn, type ListParts } from './toolkit/listReturn.svelte';
export { rowLink } from './toolkit/rowLink';
export { httpUrl } from './toolkit/urls';
export { clearSent, clearSentFile } from './toolkit/draft';
export { ScreenState, reloadShownScreens, screenState, type ActOptions } from './toolkit/screen.svelte';
export { Connection, RETRY_EVERY_MS, RETRY_PAUSES_MS, retryPause } from './toolkit/connection.svelte';
export { PagedList } from './toolkit/pagedList.svelte';
export { alongside } from './toolkit/alongside';
export { Modal, Running } from './toolkit/modal.svelte';
export { SentBody } from './toolkit/sentBody.svelte';
export { NewRecordMark, noteCreated } from './toolkit/newRecordMark.svelte';
export { UploadQueue, fileNameOf, type UploadState } from './toolkit/uploads.svelte';
export {
  TEAM_PATH,
  loadMembers,
  loadMembersThen,
  memberIdOf,
  memberName,
  memberNames,
  memberOptionValue,
  membersInIdOrder,
  type Member,
  type MemberId,
} from './members/members';
export { readNumberText, toNumberOrNull } from './inputs/numbers';
export { textOrNull } from './toolkit/bodies';
export { NOBODY, memberOptions, tableOptions, type Option } from './inputs/options';
export { BILLING_RETURN_URL } from './config';

export { default as ActionsHeader } from './components/ActionsHeader.svelte';
export { default as CopyLinkButton } from './components/CopyLinkButton.svelte';
export { default as ContactLink } from './components/ContactLink.svelte';
export { default as EmptyNote } from './components/EmptyNote.svelte';
export { default as ErrorLine } from './components/ErrorLine.svelte';
export { default as ListCard } from './components/ListCard.svelte';
export { default as ModalBox } from './components/ModalBox.svelte';
export { default as ModalForm } from './components/ModalForm.svelte';
export { default as NewRecordNote } from './components/NewRecordNote.svelte';
export { default as ReadOnlyWhenStored } from './components/ReadOnlyWhenStored.svelte';
export { default as ScreenLifetime } from './components/ScreenLifetime.svelte';
export { default as Pager } from './components/Pager.svelte';
export { default as UploadProgress } from './components/UploadProgress.svelte';
export { default as SpinnerArea } from './components/SpinnerArea.svelte';
export { default as SuccessLine } from './components/SuccessLine.svelte';
export { default as TopBar } from './components/TopBar.svelte';
export { default as WindowedRows } from './components/WindowedRows.svelte';
export { default as MemberSelect } from './inputs/MemberSelect.svelte';
export { default as NumberInput } from './inputs/NumberInput.svelte';
export { default as Select } from './inputs/Select.svelte';
export { default as SendSelect } from './inputs/SendSelect.svelte';
export { default as SendSwitch } from './inputs/SendSwitch.svelte';
