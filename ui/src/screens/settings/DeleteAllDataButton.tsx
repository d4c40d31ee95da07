import { ModalDialog } from '../../common/ModalDialog';
import { DeleteAllDataPrompt } from './DeleteAllDataPrompt';

const triggerLook = [
  'h-10 shrink-0 rounded-xl px-1 transition duration-100',
  'bg-[#b91c1c]/30 text-font/30 shadow-sm shadow-[#dc2626]/30',
  'hover:bg-[#b91c1c]/80 hover:text-font/80 hover:shadow-[#b91c1c]/80',
  'active:bg-[#b91c1c] active:text-font active:shadow-[#b91c1c]',
  'focus-ring',
].join(' ');

export function DeleteAllDataButton() {
  return (
    <ModalDialog trigger="Delete All Data" triggerLabel="Delete All Data" triggerClassName={triggerLook}>
      {(close) => <DeleteAllDataPrompt close={close} />}
    </ModalDialog>
  );
}
